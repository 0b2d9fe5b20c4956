# SPDX-License-Identifier: MIT
# Checks that every include of the programs' folders points down the layers:
# a folder may include only from itself and the folders listed beneath it.
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
# Each entry: folder=allowed prefixes, separated by commas. A folder's own
# subfolders are checked by their own entry when they have one.
set(layers
  "platform=platform/"
  "common=platform/,common/"
  "door/serial=platform/,common/,door/serial/"
  "door/terminal=platform/,common/,door/serial/,door/terminal/,door/door.h,door/waiting.h,door/run_end.h"
  "door=platform/,common/,door/"
  "setup=platform/,common/,setup/"
  "link=platform/,common/,link/"
  "wall=platform/,common/,door/terminal/,door/door.h,wall/")

set(faults "")
foreach(layer IN LISTS layers)
  string(REPLACE "=" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    # A subfolder with an entry of its own is checked there.
    set(owner "${folder}")
    foreach(other IN LISTS layers)
      string(REPLACE "=" ";" otherParts "${other}")
      list(GET otherParts 0 otherFolder)
      string(LENGTH "${otherFolder}" otherLength)
      string(LENGTH "${owner}" ownerLength)
      if(otherLength GREATER ownerLength AND name MATCHES "^${otherFolder}/")
        set(owner "${otherFolder}")
      endif()
    endforeach()
    if(NOT owner STREQUAL folder)
      continue()
    endif()
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(FIND "${included}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(APPEND faults "${name} includes ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that run up a layer:\n${faults}")
endif()
