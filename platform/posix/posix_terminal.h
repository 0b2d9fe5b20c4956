// SPDX-License-Identifier: MIT
// The sysop's terminal: the console grid shown on standard output, and keys
// read from standard input through libtermkey in their DOS forms. Both stay
// dark on a descriptor that is not a terminal, and both put the terminal back
// as they found it on every way out.
#pragma once

#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/posix/posix_render.h"

struct TermKey;

namespace platform::posix {

class PosixDisplay : public Display {
 public:
  // `fd` is the sysop's terminal (standard output in the programs).
  explicit PosixDisplay(int fd = 1) : fd_(fd) {}
  ~PosixDisplay() override { Finish(); }
  PosixDisplay(const PosixDisplay&) = delete;
  PosixDisplay& operator=(const PosixDisplay&) = delete;

  // The grid goes on a screen of the terminal's own, given back at Finish.
  void UseOwnScreen() { ownScreen_ = true; }
  // Begins showing the grid when `fd` is a terminal; otherwise nothing is
  // ever shown.
  void Start() override;
  // Sends what changed since the last render, in one write; everything after
  // the terminal was resized.
  void Render(const Screen& screen) override;
  // Leaves the last picture on the terminal with plain colours and the cursor
  // at the grid's cursor; on a screen of its own, gives the terminal's own
  // screen back instead. Rendering stops.
  void Finish();
  // Started on a terminal that has not gone away.
  bool Shown() const override { return active_; }

 private:
  bool Resized();
  void Send(std::string_view bytes);

  int fd_;
  bool active_ = false;
  bool ownScreen_ = false;
  ScreenPainter painter_;
  int rows_ = 0;
  int columns_ = 0;
};

class PosixKeyboard : public Keyboard {
 public:
  // `fd` is the sysop's terminal (standard input in the programs); `clock`
  // times libtermkey's wait for the rest of an escape sequence.
  explicit PosixKeyboard(Clock& clock, int fd = 0) : clock_(clock), fd_(fd) {}
  ~PosixKeyboard() override { Stop(); }
  PosixKeyboard(const PosixKeyboard&) = delete;
  PosixKeyboard& operator=(const PosixKeyboard&) = delete;

  // Puts the terminal in raw mode and keypad mode, when `fd` is a terminal.
  // Ctrl-C still raises SIGINT.
  void Start() override;
  std::string ReadKey() override;
  // Standard input is a terminal.
  bool HasTerminal() const override;
  // Puts the terminal's modes back; no more keys are read.
  void Stop();
  bool Live() const override { return termKey_ != nullptr && !closed_; }
  // The terminal it was started on has gone: its pane or window was closed,
  // with or without a SIGHUP.
  bool Gone() const { return closed_; }
  // The waiter saw the terminal hang up.
  void HungUp() { closed_ = termKey_ != nullptr; }

  // For the waiter: the descriptor to sleep on (-1 when none), whether a whole
  // key is decoded and waiting now (the terminal is not read for it: the
  // wait itself sees bytes there), how long until a lone Esc counts as a key
  // (a very large number when no part of a key is held), and what the wait
  // found on the descriptor, so that the next read skips its look when the
  // wait found nothing.
  int Descriptor() const;
  bool KeyWaiting();
  double SecondsUntilKeyDue() const;
  void AfterWait(short events);

 private:
  void Pump();
  void TakeDecodedKeys();

  Clock& clock_;
  int fd_;
  TermKey* termKey_ = nullptr;
  bool closed_ = false;         // the terminal went away
  double partialSince_ = -1;    // when a part of a key was first seen
  bool waitFoundNothing_ = false;  // the last wait found the terminal quiet
  bool undecoded_ = false;         // bytes given to libtermkey since its keys were last taken
  std::deque<std::string> keys_;
};

// Puts the sysop's terminal back from a fatal-signal handler: colours reset,
// cursor below the picture, keypad mode off, the saved modes restored. Only
// async-signal-safe calls.
void RescueTerminalNow();

}  // namespace platform::posix
