# SPDX-License-Identifier: MIT
# Cross-builds the programs for 32-bit ARM Linux with hardware floating point
# (armhf: Raspberry Pi OS 32-bit, a Pi 2 and later) with Debian's cross
# compiler:
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
# Its tests run under qemu-user: ctest in build-armhf.
set(NATTER_CROSS_PROCESSOR armv7l)
set(NATTER_CROSS_TRIPLET arm-linux-gnueabihf)
set(NATTER_QEMU_NAME arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-common.cmake)
