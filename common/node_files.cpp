// SPDX-License-Identifier: MIT
// The names of a node's main configuration file and link file.
#include "common/node_files.h"

#include <string>

namespace {

Text NodeFileName(std::string_view stem, std::string_view nodeZeroName, int node) {
  if (node == 0) return Text(nodeZeroName);
  return Text(stem) + std::to_string(node);
}

}  // namespace

Text MainConfigFileName(int node) {
  return NodeFileName("SETUP.", "SETUP.CFG", node);
}

Text LinkFileName(int node) {
  return NodeFileName("LINKTO.", "LINKTO.BBS", node);
}
