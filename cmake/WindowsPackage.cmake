# SPDX-License-Identifier: MIT
# What the Windows build installs and how CPack zips it for a Windows sysop:
# NATTER.EXE, NATTERSETUP.EXE and NATTERWALL.EXE (static, no DLL beside
# them), the manual pages and the guide as text, natterwall's default page,
# the licence, the demo node and the example nodes. The zip has no folder of
# its own: unpacked into C:\NATTER\ it gives C:\NATTER\NATTER.EXE. Its text
# files are Windows text, with CR LF line ends. `cpack -G ZIP` in the build
# directory.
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

# natter_windows_text(SOURCE DESTINATION NAME): installs a copy of the text
# file SOURCE with CR LF line ends as DESTINATION/NAME.
set(NATTER_WINDOWS_TEXT_DIR ${PROJECT_BINARY_DIR}/windows-text)
function(natter_windows_text source destination name)
  string(MAKE_C_IDENTIFIER "${destination}/${name}" key)
  set(copy ${NATTER_WINDOWS_TEXT_DIR}/${key})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${copy} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    COMMENT "Writing ${destination}/${name} with CR LF line ends"
    VERBATIM)
  add_custom_target(natter_windows_text_${key} ALL DEPENDS ${copy})
  install(FILES ${copy} DESTINATION ${destination} RENAME ${name})
endfunction()

natter_windows_text(${PROJECT_SOURCE_DIR}/docs/GUIDE.md . GUIDE.TXT)
natter_windows_text(${PROJECT_SOURCE_DIR}/LICENSE . LICENSE.TXT)
natter_windows_text(${PROJECT_SOURCE_DIR}/docs/natterwall-page.html . natterwall-page.html)
foreach(file LINKTO.BBS DOOR.SYS)
  natter_windows_text(${PROJECT_SOURCE_DIR}/demo/${file} DEMO ${file})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/demo/SETUP.CFG DESTINATION DEMO)
# The example nodes: their text files as Windows text, the SETUP records (80
# bytes, no line end) as they are. Their README is for Linux; README.TXT
# stands in for it.
file(GLOB NATTER_EXAMPLES LIST_DIRECTORIES false RELATIVE ${PROJECT_SOURCE_DIR}/docs/examples
  ${PROJECT_SOURCE_DIR}/docs/examples/*)
list(REMOVE_ITEM NATTER_EXAMPLES README)
foreach(file IN LISTS NATTER_EXAMPLES)
  if(file MATCHES "^SETUP[.]")
    install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/${file} DESTINATION EXAMPLES)
  else()
    natter_windows_text(${PROJECT_SOURCE_DIR}/docs/examples/${file} EXAMPLES ${file})
  endif()
endforeach()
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
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
