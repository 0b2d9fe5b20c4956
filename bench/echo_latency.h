// How soon a caller sees a typed key: one key into the input bar, the time to
// the last byte of its echo, against a plain program echoing through a pty.
#pragma once

namespace bench {

// `keys` keys, a letter and a backspace in turn; one row each for the median
// and the 99th percentile, with the floor's in the same run.
void RunEchoFigures(int keys);

}  // namespace bench
