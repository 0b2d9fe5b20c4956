// SPDX-License-Identifier: MIT
// How soon a caller sees a typed key: one key into the input bar, the time to
// the last byte of its echo, against a plain program echoing through a pty.
#pragma once

namespace bench {

// `keys` keys, a letter and a backspace in turn; one row each for the median
// and the 99th percentile, with the floor's in the same run.
void RunEchoFigures(int keys);
// A caller whose keys arrive at 2,400 characters a second for `seconds`:
// the door's processor time against the echo floor's for the same keys,
// and beside it a copy of the floor measured against the floor in the same
// way: a row for the harness's own error.
void RunSlowLineFigure(double seconds);

}  // namespace bench
