# SPDX-License-Identifier: MIT
# Cross-builds the programs for 32-bit Windows with Debian's MinGW-w64, for the
# BBS packages that are 32-bit themselves:
#   cmake -S . -B build-windows32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(NATTER_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# Its tests run under Wine's 32-bit half (Debian's wine32:i386), as the 64-bit
# build's run under wine64: ctest in build-windows32.
