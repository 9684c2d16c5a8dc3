# Builds one probe of the rooms tests and says whether its header was seen
# as expected:
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DTARGET=... -DHEADER=room/file.h
#         -DEXPECT=seen|refused -P build_probe.cmake
# A refused header must exist in src/ and the compile must fail on that very
# include, so that no other failure passes for a refusal.
foreach(var BUILD_DIR SOURCE_DIR TARGET HEADER EXPECT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_probe.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS ${SOURCE_DIR}/src/${HEADER})
  message(FATAL_ERROR "src/${HEADER} does not exist: the probe would prove nothing")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

if(EXPECT STREQUAL "seen")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET}: \"${HEADER}\" should compile in this room, but:\n${output}")
  endif()
elseif(EXPECT STREQUAL "refused")
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET}: \"${HEADER}\" compiled, but this room must not see it")
  endif()
  string(FIND "${output}" "${HEADER}: No such file or directory" gcc_says)  # GCC
  string(FIND "${output}" "'${HEADER}' file not found" clang_says)           # Clang
  if(gcc_says EQUAL -1 AND clang_says EQUAL -1)
    message(FATAL_ERROR "${TARGET}: the build failed, but not because \"${HEADER}\" was out of sight:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is seen or refused, not ${EXPECT}")
endif()
