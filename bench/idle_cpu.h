// SPDX-License-Identifier: MIT
// What a waiting program costs a sysop with many nodes: the CPU of the door
// at its prompt, in its input bar and in a chat, and of the setup utility at
// its menu, over a stretch of seconds with nothing (or a slow typist) coming.
#pragma once

#include <string>

namespace bench {

enum class DoorPlace {
  kActionPrompt,    // nothing typed
  kInputBar,        // a few keys typed, then nothing
  kInputBarTyping,  // a key every 200 ms
  kChat,            // the sysop has broken in; nobody types
  kChatTyping,      // the caller types a key every 200 ms in the chat
};

struct DoorIdle {
  std::string error;  // empty when measured
  double cpuSeconds = 0;
  double seconds = 0;
  long wakeups = 0;
};

DoorIdle MeasureDoorIdle(DoorPlace place, double seconds);

struct SetupIdle {
  std::string error;
  double cpuSeconds = 0;
  double seconds = 0;
  std::size_t bytes = 0;        // written to the terminal
  int bursts = 0;               // separate moments of output
  int burstsWithoutColour = 0;  // output that changed no colour
};

SetupIdle MeasureSetupIdle(double seconds);

// Every place, `runs` times, all at once (they sleep), one row each; then
// the setup utility beside its floor, `besideRounds` rounds of
// `besideSeconds`, with a copy of the floor beside them in each round: a row
// for the harness's own error.
void RunIdleFigures(double seconds, int runs, int besideRounds, double besideSeconds);

}  // namespace bench
