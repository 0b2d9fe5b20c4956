# SPDX-License-Identifier: MIT
# The tests of a Windows cross build, run under Wine on this machine:
# GoogleTest built for the target from Debian's source package, every test
# program run through Wine in a prefix of the build tree, and one persistent
# wineserver for the whole run (a CTest fixture starts it and stops it), so
# that each test does not pay Wine's start.
set(NATTER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's sources (Debian's googletest package), built for the target")
if(NOT EXISTS ${NATTER_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${NATTER_GOOGLETEST_SOURCE}: "
    "install Debian's googletest package")
endif()
find_program(NATTER_WINE_PROGRAM NAMES wine wine64 REQUIRED)
find_program(NATTER_WINESERVER_PROGRAM NAMES wineserver REQUIRED)

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its build names the targets GTest::gtest, GTest::gtest_main and GTest::gmock.
add_subdirectory(${NATTER_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Wine's prefix lives in the build tree. Every Wine process of the build and
# the tests runs where no serial device is visible (cmake/wine_sandbox.sh),
# after a check that no DOS device of the prefix leads to one: Wine would
# give /dev/ttyS0, the kernel's console on some machines, a COM name.
set(NATTER_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(NATTER_WINE_ENV WINEPREFIX=${NATTER_WINE_PREFIX} WINEDEBUG=-all)
set(NATTER_WINE_SANDBOX sh ${PROJECT_SOURCE_DIR}/cmake/wine_sandbox.sh ${NATTER_WINE_PREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${NATTER_WINE_SANDBOX} sh ${PROJECT_SOURCE_DIR}/cmake/wine_run.sh
  env ${NATTER_WINE_ENV} ${NATTER_WINE_PROGRAM})
set(NATTER_WINE_SERVER ${NATTER_WINE_SANDBOX} sh ${PROJECT_SOURCE_DIR}/cmake/wine_server.sh
  ${NATTER_WINESERVER_PROGRAM} ${NATTER_WINE_PREFIX})
# Wine for the end-to-end tests, which start their programs themselves: the
# same, as one program.
set(NATTER_WINE_COMMAND ${PROJECT_BINARY_DIR}/wine-sandboxed)
list(JOIN NATTER_WINE_SANDBOX " " sandbox)
list(JOIN NATTER_WINE_ENV " " environment)
file(GENERATE OUTPUT ${NATTER_WINE_COMMAND}
  CONTENT "#!/bin/sh\nexec ${sandbox} env ${environment} ${NATTER_WINE_PROGRAM} \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

add_custom_command(OUTPUT ${NATTER_WINE_PREFIX}/system.reg
  COMMAND ${NATTER_WINE_SERVER} prefix ${NATTER_WINE_PROGRAM}
  COMMENT "Making Wine's prefix for the tests"
  VERBATIM)
add_custom_target(natter_wine_prefix DEPENDS ${NATTER_WINE_PREFIX}/system.reg)

add_test(NAME wine_server_start COMMAND ${NATTER_WINE_SERVER} start ${NATTER_WINE_PROGRAM})
add_test(NAME wine_server_stop COMMAND ${NATTER_WINE_SERVER} stop)
set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 60)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set(NATTER_TEST_PROPERTIES FIXTURES_REQUIRED wine)
