# SPDX-License-Identifier: MIT
# What both Windows toolchain files share; NATTER_MINGW_TRIPLET names the
# target. The compilers of the "posix" thread model are used, whose C++
# library has std::thread and std::mutex, and everything is linked
# statically, so that an .exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${NATTER_MINGW_TRIPLET})

find_program(NATTER_MINGW_CXX NAMES ${NATTER_MINGW_TRIPLET}-g++-posix ${NATTER_MINGW_TRIPLET}-g++
  REQUIRED)
find_program(NATTER_MINGW_CC NAMES ${NATTER_MINGW_TRIPLET}-gcc-posix ${NATTER_MINGW_TRIPLET}-gcc
  REQUIRED)
set(CMAKE_CXX_COMPILER ${NATTER_MINGW_CXX})
set(CMAKE_C_COMPILER ${NATTER_MINGW_CC})
set(CMAKE_RC_COMPILER ${NATTER_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NATTER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
