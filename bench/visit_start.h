// SPDX-License-Identifier: MIT
// How long a caller waits for the door to come up, against cat sending the
// same bytes from a file, and how much memory a whole visit takes.
#pragma once

namespace bench {

// `runs` starts of each, in turn; the medians and their ratio.
void RunVisitStartFigures(int runs);

// `runs` whole visits that post a line; the peak resident set of the door
// (ru_maxrss from wait4) against cat's, started the same way.
void RunMemoryFigures(int runs);

}  // namespace bench
