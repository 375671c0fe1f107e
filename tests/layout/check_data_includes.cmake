# Fails when a file of the data library's folders includes a Qt Widgets header (<QWidget>,
# <QtWidgets/QLabel>, <QtWidgets>) or a header of the UI side (app/, ui/, theme/, widgets/,
# screens/). Run as: cmake -DSRC=<src> -DWIDGETS_HEADERS=<QtWidgets include dir> -P <this>.
file(GLOB widget_headers RELATIVE ${WIDGETS_HEADERS} ${WIDGETS_HEADERS}/Q*)
list(FILTER widget_headers EXCLUDE REGEX "\\.h$")
list(APPEND widget_headers QtWidgets)

file(GLOB data_files
  ${SRC}/core/*.h ${SRC}/core/*.cpp ${SRC}/platform/*.h ${SRC}/platform/*.cpp
  ${SRC}/services/*.h ${SRC}/services/*.cpp ${SRC}/repositories/*.h ${SRC}/repositories/*.cpp
  ${SRC}/models/*.h ${SRC}/models/*.cpp ${SRC}/utils/*.h ${SRC}/utils/*.cpp)

set(failures "")
foreach(file IN LISTS data_files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "include[ \t]*[<\"](QtWidgets/)?([A-Za-z0-9_]+)[>\"]")
      list(FIND widget_headers "${CMAKE_MATCH_2}" found)
      if(NOT found EQUAL -1)
        list(APPEND failures "${file}: ${line}")
      endif()
    endif()
    if(line MATCHES "include[ \t]*\"(app|ui|theme|widgets|screens)/")
      list(APPEND failures "${file}: ${line}")
    endif()
  endforeach()
endforeach()

list(LENGTH data_files checked)
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Files of the data library include widgets:\n  ${text}")
endif()
message(STATUS "${checked} files of the data library include no widgets header")
