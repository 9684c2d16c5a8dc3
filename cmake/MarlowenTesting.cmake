# marlowen_add_test(NAME SOURCES src... LIBS lib... [WIDGETS])
# A GoogleTest executable registered with CTest. Every test runs with its own
# settings and cache folders, so the user's real settings and thumbnails are
# never touched; widget tests run on the offscreen platform, with a cache
# folder of their own (widget_main.cpp).
function(marlowen_add_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_WIDGETS)
    # Widget tests need a QApplication around the test run; widget_main.cpp
    # puts them on the offscreen platform.
    add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/widget_main.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest Qt6::Test)
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  # One variable per property: this CMake's test discovery splits a list
  # of them apart.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/${name}"
               ENVIRONMENT_MODIFICATION "XDG_CACHE_HOME=set:${CMAKE_BINARY_DIR}/test-home/${name}/cache"
               ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${CMAKE_BINARY_DIR}/test-home/${name}/state"
               LABELS "${T_LABELS}")
endfunction()
