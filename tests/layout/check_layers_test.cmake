# Runs check_layers on the tree in layer_fixtures/src: it must fail with exactly the lines that end
# in "// refused" reported, each as src/<file>:<line>, and say what the order is.
# Run as: cmake -DCHECK=<program> -DFIXTURES=<folder> -DWIDGETS_HEADERS=<folder> -P <this>.
cmake_policy(SET CMP0007 NEW)  # keep empty lines, so that lines are counted right
set(failures "")

execute_process(COMMAND ${CHECK} ${FIXTURES}/src ${WIDGETS_HEADERS}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT status EQUAL 1)
  list(APPEND failures "exit status ${status}, expected 1 ${error}")
endif()

file(GLOB_RECURSE fixtures RELATIVE ${FIXTURES} ${FIXTURES}/src/*.h ${FIXTURES}/src/*.cpp)
set(expected "")
foreach(fixture IN LISTS fixtures)
  file(STRINGS ${FIXTURES}/${fixture} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "// refused$")
      list(APPEND expected "${fixture}:${number}")
    endif()
  endforeach()
endforeach()
string(REGEX MATCHALL "src/[A-Za-z0-9_/.]+:[0-9]+:" reported "${output}")
list(TRANSFORM reported REPLACE ":$" "")
list(SORT expected)
list(SORT reported)
if(NOT reported STREQUAL expected)
  list(JOIN expected "\n  " expected_text)
  list(JOIN reported "\n  " reported_text)
  list(APPEND failures "reported:\n  ${reported_text}\nexpected:\n  ${expected_text}")
endif()
string(FIND "${output}" "core < platform < services" order)
if(order EQUAL -1)
  list(APPEND failures "the report does not say what the layer order is")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\n--- report on the fixtures ---\n${output}")
endif()
list(LENGTH expected count)
message(STATUS "check_layers reports the ${count} includes the fixtures mark as refused, and no other")
