# SPDX-License-Identifier: MIT
# The code a visit runs once (start-up, the node's files read and written,
# the lines opened, the end) is built for size in a release build, and the
# code every key and every screen runs through keeps the speed of -O3. A
# start that finds the door's file out of the page cache reads the whole of
# it from the disk, so the smaller file starts sooner, and the code that is
# only run once is no slower for it.
function(natter_build_for_size)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)
endfunction()
