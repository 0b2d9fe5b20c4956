# SPDX-License-Identifier: MIT
# Cross-builds the programs for 64-bit ARM Linux (arm64: a Raspberry Pi 3, 4
# or 5 on a 64-bit system) with Debian's cross compiler:
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake
# Its tests run under qemu-user: ctest in build-arm64.
set(NATTER_CROSS_PROCESSOR aarch64)
set(NATTER_CROSS_TRIPLET aarch64-linux-gnu)
set(NATTER_QEMU_NAME aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-common.cmake)
