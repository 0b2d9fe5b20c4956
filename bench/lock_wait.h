// SPDX-License-Identifier: MIT
// A door that finds the wall locked by another node: what its wait costs.
#pragma once

namespace bench {

// One door posts while the harness holds the wall's lock for `holdSeconds`
// (below the door's bounded wait), then lets go: the lock calls the door
// made for its post, counted by a tracer, and its processor time while it
// waited.
void RunLockWaitFigures(double holdSeconds);

}  // namespace bench
