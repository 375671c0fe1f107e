# Runs check_await_operands on its fixtures: refused.cpp must fail with exactly the lines that end
# in "// refused" reported, each as refused.cpp:<line>, and the advice on how to write an await;
# allowed.cpp must pass. Run as: cmake -DCHECK=<program> -DFIXTURES=<folder> -P <this>.
set(failures "")

execute_process(COMMAND ${CHECK} ${FIXTURES} ${FIXTURES}/refused.cpp
                RESULT_VARIABLE refused_status OUTPUT_VARIABLE refused_output ERROR_VARIABLE refused_error)
if(NOT refused_status EQUAL 1)
  list(APPEND failures "refused.cpp: exit status ${refused_status}, expected 1 ${refused_error}")
endif()

file(STRINGS ${FIXTURES}/refused.cpp lines)
set(expected "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// refused$")
    list(APPEND expected ${number})
  endif()
endforeach()
string(REGEX MATCHALL "refused\\.cpp:[0-9]+:" reported "${refused_output}")
list(TRANSFORM reported REPLACE "refused\\.cpp:([0-9]+):" "\\1")
if(NOT reported STREQUAL expected)
  list(APPEND failures "refused.cpp: reported lines [${reported}], expected [${expected}]")
endif()
string(FIND "${refused_output}" "make the task first and await it by name" advice)
string(FIND "${refused_output}" "auto saving = " example)
if(advice EQUAL -1 OR example EQUAL -1)
  list(APPEND failures "refused.cpp: the report does not say how to write the await")
endif()

execute_process(COMMAND ${CHECK} ${FIXTURES} ${FIXTURES}/allowed.cpp
                RESULT_VARIABLE allowed_status OUTPUT_VARIABLE allowed_output ERROR_VARIABLE allowed_error)
if(NOT allowed_status EQUAL 0)
  list(APPEND failures "allowed.cpp: exit status ${allowed_status}, expected 0\n${allowed_output}${allowed_error}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\n--- report on refused.cpp ---\n${refused_output}")
endif()
list(LENGTH expected count)
message(STATUS "check_await_operands refuses the ${count} forms of refused.cpp and passes allowed.cpp")
