// SPDX-License-Identifier: MIT
// The kernel's own timers that ring with a signal, asked for directly: the
// waiter's alarm and the deadline of a lock wait.
#pragma once

namespace platform::posix {

// A timer on the monotonic clock that rings with `signalNumber`, to the
// process or, with `thisThread`, to the calling thread alone (so that the
// ring ends that thread's system call and no other's). -1 where the host has
// no such timer. The C library's timer_create is not used: it also serves
// timers that start a thread, and brings thread creation with it, which a
// statically linked program would carry and map without ever using it.
int MakeKernelTimer(int signalNumber, bool thisThread = false);

// Sets `timer` to ring at monotonic second `at`, then every `every` seconds
// after (0: once). False when the kernel refuses.
bool SetKernelTimer(int timer, double at, double every = 0);

void DeleteKernelTimer(int timer);

}  // namespace platform::posix
