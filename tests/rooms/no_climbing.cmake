# No source of src/ includes a header by a path that climbs out of its
# folder ("../"): such an include would walk past the rooms' doors.
#   cmake -DSOURCE_DIR=... -P no_climbing.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(found "")
foreach(file IN LISTS sources)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line IN LISTS lines)
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
list(LENGTH sources count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} sources found under ${SOURCE_DIR}/src")
endif()
if(found)
  message(FATAL_ERROR "includes that climb out of their room:${found}")
endif()
