# SPDX-License-Identifier: MIT
# What the Linux toolchain files for other processors share; NATTER_CROSS_TRIPLET
# names the target (Debian's multiarch name). The compilers are Debian's cross
# compilers (crossbuild-essential-<arch>); the libraries are the target's own
# multiarch packages (libtermkey-dev:<arch>, ...), installed beside the host's.
# The tests run under Debian's qemu-user, which CTest starts for each of them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${NATTER_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${NATTER_CROSS_TRIPLET})

find_program(NATTER_CROSS_CXX NAMES ${NATTER_CROSS_TRIPLET}-g++ REQUIRED)
find_program(NATTER_CROSS_CC NAMES ${NATTER_CROSS_TRIPLET}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${NATTER_CROSS_CXX})
set(CMAKE_C_COMPILER ${NATTER_CROSS_CC})

# The target's libraries and headers are the multiarch ones under /usr; the
# host's programs (pkg-config, tmux, ...) are used as they are.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${NATTER_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(NATTER_QEMU_PROGRAM NAMES qemu-${NATTER_QEMU_NAME}-static qemu-${NATTER_QEMU_NAME}
  REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NATTER_QEMU_PROGRAM})
