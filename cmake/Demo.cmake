# SPDX-License-Identifier: MIT
# The demo node, copied out of the source tree so that nothing a visit writes
# lands there. README's first command visits build/demo; the tests and the
# benchmarks copy their own pristine copy into a temporary directory before
# each use.
#
# Only the node's committed files are copied: a wall (CONVERS.TXT) or any
# other file a visit wrote is never carried over, and a copy is remade only
# when its committed file changes, so a wall or a setting changed in
# build/demo stays until then.
set(NATTER_DEMO_FILES DOOR.SYS LINKTO.BBS SETUP.CFG)

# natter_demo_copy(TARGET DIRECTORY): a target, built by default, that copies
# the demo node's files into DIRECTORY.
function(natter_demo_copy target directory)
  set(outputs)
  foreach(name IN LISTS NATTER_DEMO_FILES)
    add_custom_command(OUTPUT ${directory}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/demo/${name} ${directory}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/demo/${name}
      VERBATIM)
    list(APPEND outputs ${directory}/${name})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

natter_demo_copy(natter_demo ${PROJECT_BINARY_DIR}/demo)
