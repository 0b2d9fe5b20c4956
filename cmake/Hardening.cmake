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
# Level 3 checks calls on buffers whose size is known only at run time too;
# it needs the compiler's __builtin_dynamic_object_size (GCC 12, clang 9), and
# a compiler without it gets level 2.
if(NOT NATTER_SANITIZE AND NOT NATTER_FUZZ)
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("
    #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
    #error no dynamic object size
    #endif
    int main() { return 0; }" NATTER_HAS_DYNAMIC_OBJECT_SIZE)
  if(NATTER_HAS_DYNAMIC_OBJECT_SIZE)
    set(NATTER_FORTIFY_LEVEL 3)
  else()
    set(NATTER_FORTIFY_LEVEL 2)
  endif()
  add_compile_options(
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=${NATTER_FORTIFY_LEVEL}>)
endif()
