// SPDX-License-Identifier: MIT
// The console's control events, the counterpart of signals: Ctrl-C,
// Ctrl-Break, the console window closing, logoff and shutdown all ask the
// program to stop, and a set event wakes a sleeping wait at once. A crash
// puts the sysop's console back before the process dies.
#pragma once

namespace platform::windows {

// Installs the control handler and the crash filter once.
void InstallControlHandler();

// True once a control event asked for a stop.
bool StopSignalled();
// A manual-reset event (a HANDLE), set when a stop is asked for.
void* StopEvent();

// Called from the crash filter: must only make calls that are safe in a
// broken process (console mode and attribute calls).
using EmergencyRestore = void (*)();
void SetEmergencyRestore(EmergencyRestore restore);

}  // namespace platform::windows
