# The hardening a distribution expects of its programs, for every build: stack
# protection, position-independent executables, and a global offset table
# made read-only once loaded. Fortified libc calls need the optimiser, so they
# come with the optimised build types only (and never with the sanitizers,
# which replace those calls themselves).
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong)
add_link_options(-Wl,-z,relro,-z,now)
if(NOT NATTER_SANITIZE AND NOT NATTER_FUZZ)
  add_compile_options(
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
endif()
