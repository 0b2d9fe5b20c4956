// SPDX-License-Identifier: MIT
#include "platform/posix/posix_host.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/posix/poll_registry.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_lines.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_waiter.h"
#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

// Which of standard input, output and error the program was started with,
// looked at once, before the program opens a descriptor of its own.
struct StandardStreams {
  bool open[3];
};

StandardStreams LookAtStandardStreams() {
  StandardStreams streams{};
  for (int fd = 0; fd <= 2; ++fd) streams.open[fd] = fcntl(fd, F_GETFD) != -1;
  return streams;
}

// Puts /dev/null on standard input, output or error where the program was
// started without them, so that no descriptor of its own (the signal pipe, a
// file) lands there and is taken for the BBS's connection or written to.
void FillClosedStandardStreams(const StandardStreams& streams) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (streams.open[fd]) continue;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// A program of this host lives for one visit or one sysop's session, and
// what it frees it soon uses again: handing the top of the heap back to the
// kernel on the way (each time a block of 128 KiB is free) costs it a split
// of the heap's mapping and a fault per page when it grows again. Only a
// free top of more than 8 MiB goes back.
void KeepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

// Run by the fatal-signal handler: both terminals back as they were.
void RestoreEverythingNow() {
  RescueTerminalNow();
  PosixLines::RestoreConnectionNow();
}

}  // namespace

// Declared in the order they depend on each other, so that they are taken
// down in the reverse order: the process end first, the registry last. The
// BBS gave the program its connection when standard input and output were
// both open at the start.
struct PosixHost::Parts {
  explicit Parts(StandardStreams atStart)
      : streams(atStart),
        lines{registry, streams.open[STDIN_FILENO] && streams.open[STDOUT_FILENO]} {}
  StandardStreams streams;
  PollRegistry registry;
  PosixClock clock;
  PosixDisplay display;
  Console console{display};
  PosixKeyboard keyboard{clock};
  PosixWaiter waiter{registry, keyboard};
  PosixFileSystem files;
  PosixLines lines;
  PosixProcess process{registry, console, display, keyboard};
  Host host{console, keyboard, clock, waiter, files, lines, process};
};

PosixHost::PosixHost(int textArea, bool ownScreen)
    : parts_(std::make_unique<Parts>(LookAtStandardStreams())) {
  KeepFreedMemory();
  parts_->console.SetTextArea(textArea);
  if (ownScreen) parts_->display.UseOwnScreen();
  FillClosedStandardStreams(parts_->streams);
  InstallSignalHandlers();
  SetEmergencyRestore(RestoreEverythingNow);
  parts_->registry.Watch(SignalPipe());
}

// A program that ends by returning from main leaves the terminal as Exit
// would; the caller's line is put back as its parts are destroyed.
PosixHost::~PosixHost() {
  parts_->process.RestoreTerminal();
  SetEmergencyRestore(nullptr);
}

Host& PosixHost::host() { return parts_->host; }

}  // namespace platform::posix

namespace platform {

std::unique_ptr<HostBinding> MakeHost(const HostOptions& options) {
  return std::make_unique<posix::PosixHost>(options.textArea, options.ownScreen);
}

}  // namespace platform
