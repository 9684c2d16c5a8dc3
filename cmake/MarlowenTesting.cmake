# marlowen_add_test(NAME SOURCES src... LIBS lib... [WIDGETS])
# A GoogleTest executable registered with CTest. Every test runs with its own
# settings folder, so the user's real settings are never touched; widget
# tests run on the offscreen platform.
function(marlowen_add_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_WIDGETS)
    # Widget tests need a QApplication around the test run.
    add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/widget_main.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  set(env "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/${name}")
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}")
endfunction()
