# SPDX-License-Identifier: MIT
# What `cmake --install` puts on a system and how CPack makes a Debian
# package of it: the three programs, their manual pages, the sysop's guide, the
# demo node and the example drop files with their link files.
include(GNUInstallDirs)

install(TARGETS NATTER nattersetup natterlink natterwall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, gzipped at build time as Debian ships them (-n keeps the
# archive free of the build time, so two builds give the same bytes).
set(NATTER_MAN_PAGES NATTER.1 nattersetup.1 natterlink.1 natterwall.1)
find_program(GZIP_PROGRAM gzip)
foreach(page IN LISTS NATTER_MAN_PAGES)
  set(source ${PROJECT_SOURCE_DIR}/docs/${page})
  if(GZIP_PROGRAM)
    set(packed ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${source} ${packed}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND NATTER_MAN_FILES ${packed})
  else()
    list(APPEND NATTER_MAN_FILES ${source})
  endif()
endforeach()
add_custom_target(natter_man_pages ALL DEPENDS ${NATTER_MAN_FILES})
install(FILES ${NATTER_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The sysop's guide, and what a Debian package carries beside it: the
# copyright file and the changelog (gzipped without a time stamp).
set(NATTER_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/natterboard)
install(FILES ${PROJECT_SOURCE_DIR}/docs/GUIDE.md ${PROJECT_SOURCE_DIR}/cmake/package/copyright
  DESTINATION ${NATTER_DOC_DIR})
if(GZIP_PROGRAM)
  set(NATTER_CHANGELOG ${PROJECT_BINARY_DIR}/package/changelog.gz)
  add_custom_command(OUTPUT ${NATTER_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_PROGRAM}
      ${PROJECT_SOURCE_DIR}/cmake/package/changelog ${NATTER_CHANGELOG}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/package/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(natter_changelog ALL DEPENDS ${NATTER_CHANGELOG})
  install(FILES ${NATTER_CHANGELOG} DESTINATION ${NATTER_DOC_DIR})
endif()

# A ready node for a local visit, and one node per drop-file format.
set(NATTER_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/natterboard)
install(FILES
  ${PROJECT_SOURCE_DIR}/demo/LINKTO.BBS
  ${PROJECT_SOURCE_DIR}/demo/SETUP.CFG
  ${PROJECT_SOURCE_DIR}/demo/DOOR.SYS
  DESTINATION ${NATTER_SHARE_DIR}/demo)
# natterwall's default page, for a sysop's own template to start from.
install(FILES ${PROJECT_SOURCE_DIR}/docs/natterwall-page.html DESTINATION ${NATTER_SHARE_DIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/docs/examples/CALLINFO.BBS
  ${PROJECT_SOURCE_DIR}/docs/examples/CHAIN.TXT
  ${PROJECT_SOURCE_DIR}/docs/examples/DORINFO1.DEF
  ${PROJECT_SOURCE_DIR}/docs/examples/DOOR.SYS
  ${PROJECT_SOURCE_DIR}/docs/examples/DOOR32.SYS
  ${PROJECT_SOURCE_DIR}/docs/examples/LINKTO.1
  ${PROJECT_SOURCE_DIR}/docs/examples/LINKTO.2
  ${PROJECT_SOURCE_DIR}/docs/examples/LINKTO.3
  ${PROJECT_SOURCE_DIR}/docs/examples/LINKTO.4
  ${PROJECT_SOURCE_DIR}/docs/examples/LINKTO.5
  ${PROJECT_SOURCE_DIR}/docs/examples/SETUP.1
  ${PROJECT_SOURCE_DIR}/docs/examples/SETUP.2
  ${PROJECT_SOURCE_DIR}/docs/examples/SETUP.3
  ${PROJECT_SOURCE_DIR}/docs/examples/SETUP.4
  ${PROJECT_SOURCE_DIR}/docs/examples/SETUP.5
  DESTINATION ${NATTER_SHARE_DIR}/examples)
# What the examples are, with the rest of the documentation.
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/README DESTINATION ${NATTER_DOC_DIR}
  RENAME README.examples)

# The Debian package: `cpack -G DEB` in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME natterboard)
set(CPACK_PACKAGE_VENDOR "Natterboard developers")
# The package's maintainer, also the signature of the changelog's entries.
set(NATTER_PACKAGE_MAINTAINER "Natterboard developers <natterboard@example.org>" CACHE STRING
  "Name and address of the Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${NATTER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NATTER_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "conversation wall door for BBS nodes, with its setup utility")
# One line of the description for each line of the package's control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "NATTER is a door that a bulletin-board system starts for one caller on\n"
  "one node. It shows the eight newest entries that the callers of every\n"
  "node have left on a shared wall, takes one action and one line from the\n"
  "caller, adds it and hands the caller back to the BBS. The caller is\n"
  "reached on standard input and output, as Synchronet, Mystic, ENiGMA½ and\n"
  "WWIV run native doors on Linux; on the socket that DOOR32.SYS names, as a\n"
  "socket door that reads telnet itself; or on a serial device. Through\n"
  "per-node field maps it reads the CALLINFO.BBS, CHAIN.TXT, DORINFO1.DEF,\n"
  "DOOR.SYS and DOOR32.SYS drop files.\n"
  ".\n"
  "nattersetup writes each node's configuration files. natterlink carries\n"
  "the wall's entries to and from the walls of other BBSes over FTN echomail,\n"
  "through the BBS's own tosser and mailer. natterwall lists the wall, takes\n"
  "entries off it, and exports it as a web page, JSON and an Atom feed.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link, with the versions they need, as
# dpkg-shlibdeps (from dpkg-dev) finds them; without it, the names alone.
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What the package's programs may take shared (cmake/PackageBuild.cmake.in):
  # the C library; the C++ runtime for natterlink and natterwall; libtermkey
  # where its archive was missing.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libtermkey1")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A package for another processor: the architecture is the target's, and
# dpkg-shlibdeps reads the target's libraries with the target's objdump.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture REQUIRED)
  execute_process(COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t ${CMAKE_LIBRARY_ARCHITECTURE}
      -q DEB_HOST_ARCH OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
# The toolchain file as an absolute path: the package's build runs elsewhere.
set(NATTER_PACKAGE_TOOLCHAIN "")
if(CMAKE_TOOLCHAIN_FILE)
  get_filename_component(NATTER_PACKAGE_TOOLCHAIN ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE
    BASE_DIR ${PROJECT_BINARY_DIR})
  if(NOT EXISTS ${NATTER_PACKAGE_TOOLCHAIN})
    get_filename_component(NATTER_PACKAGE_TOOLCHAIN ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE
      BASE_DIR ${PROJECT_SOURCE_DIR})
  endif()
endif()
# The files come from a Release build of the package's own (see
# cmake/PackageBuild.cmake.in), not from this build tree.
configure_file(${PROJECT_SOURCE_DIR}/cmake/PackageBuild.cmake.in
  ${PROJECT_BINARY_DIR}/PackageBuild.cmake @ONLY)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALL_SCRIPTS ${PROJECT_BINARY_DIR}/PackageBuild.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
