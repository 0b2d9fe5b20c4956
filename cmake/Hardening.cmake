# SPDX-License-Identifier: MIT
# The hardening a distribution expects of its programs, for every build: stack
# protection, position-independent executables, and a global offset table
# made read-only once loaded. Fortified libc calls need the optimiser, so they
# come with the optimised build types only (and never with the sanitizers,
# which replace those calls themselves). The Windows build keeps its own
# toolchain's defaults (no ELF there, and stack protection would bring a DLL).
if(WIN32)
  return()
endif()
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong)
if(CMAKE_SYSTEM_NAME MATCHES "Linux|BSD")
  add_link_options(-Wl,-z,relro,-z,now)
endif()
if(NOT NATTER_SANITIZE AND NOT NATTER_FUZZ)
  add_compile_options(
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
endif()
