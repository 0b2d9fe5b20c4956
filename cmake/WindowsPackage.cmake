# SPDX-License-Identifier: MIT
# What the Windows build installs and how CPack zips it for a Windows sysop:
# NATTER.EXE, NATTERSETUP.EXE and NATTERWALL.EXE (static, no DLL beside
# them), the manual pages as text, the guide, natterwall's default page, the
# demo node and the example nodes, all with CR LF line ends where they are
# text. `cpack -G ZIP` in the build directory.
install(TARGETS NATTER nattersetup natterwall RUNTIME DESTINATION .)

# The manual pages rendered as plain text (no overstrike, no colour).
find_program(GROFF_PROGRAM groff REQUIRED)
foreach(page NATTER nattersetup natterwall)
  string(TOUPPER ${page} name)
  set(text ${PROJECT_BINARY_DIR}/manual/${name}.TXT)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/manual
    COMMAND sh -c "\"$0\" -man -Tascii -P-c -P-b -P-u \"$1\" | sed 's/$/\\r/' > \"$2\""
      ${GROFF_PROGRAM} ${PROJECT_SOURCE_DIR}/docs/${page}.1 ${text}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
    COMMENT "Rendering the manual page ${page}.1 as text"
    VERBATIM)
  list(APPEND NATTER_MANUAL_TEXTS ${text})
endforeach()
add_custom_target(natter_manual_texts ALL DEPENDS ${NATTER_MANUAL_TEXTS})
install(FILES ${NATTER_MANUAL_TEXTS} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/GUIDE.md ${PROJECT_SOURCE_DIR}/docs/natterwall-page.html
  DESTINATION .)

install(FILES
  ${PROJECT_SOURCE_DIR}/demo/LINKTO.BBS
  ${PROJECT_SOURCE_DIR}/demo/SETUP.CFG
  ${PROJECT_SOURCE_DIR}/demo/DOOR.SYS
  DESTINATION DEMO)
file(GLOB NATTER_EXAMPLES LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/docs/examples/*)
install(FILES ${NATTER_EXAMPLES} DESTINATION EXAMPLES)
file(GLOB NATTER_WINDOWS_EXAMPLES LIST_DIRECTORIES false
  ${PROJECT_SOURCE_DIR}/docs/examples/windows/*)
install(FILES ${NATTER_WINDOWS_EXAMPLES} DESTINATION EXAMPLES/WINDOWS)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME natterboard)
set(CPACK_PACKAGE_VENDOR "Natterboard developers")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(NATTER_WINDOWS_FLAVOUR win64)
else()
  set(NATTER_WINDOWS_FLAVOUR win32)
endif()
set(CPACK_PACKAGE_FILE_NAME natterboard-${PROJECT_VERSION}-${NATTER_WINDOWS_FLAVOUR})
set(CPACK_STRIP_FILES ON)
include(CPack)
