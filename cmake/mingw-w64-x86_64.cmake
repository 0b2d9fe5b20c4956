# SPDX-License-Identifier: MIT
# Cross-builds the programs for 64-bit Windows with Debian's MinGW-w64:
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests of that build run under Wine (cmake/WineTests.cmake): ctest in
# build-windows.
set(NATTER_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
