// SPDX-License-Identifier: MIT
// Many nodes posting to the one shared wall at the same moment: real door
// processes, one pty caller each, all with their line typed, then Enter on
// every node at once.
#pragma once

namespace bench {

// `nodes` nodes, `runs` times; updates per second and the tail of the time
// from Enter to the end of a visit, against one node posting alone.
void RunWallLoadFigures(int nodes, int runs);
// One run of `doors` doors at once on one wall, more than the 99 nodes of
// one BBS directory: the p99 from Enter to the end of a visit.
void RunWallScaleFigure(int doors);

}  // namespace bench
