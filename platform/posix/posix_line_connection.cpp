// SPDX-License-Identifier: MIT
#include "platform/posix/posix_line_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/posix/posix_line_io.h"
#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

// The terminal settings the visit changed. They live here, not in the line,
// because the fatal-signal handler has to put them back and can reach nothing
// else: it may only read plain memory and call tcsetattr. An entry is written
// in full before `savedCount` counts it, so the handler never sees half of one.
struct SavedTerminal {
  int fd;
  dev_t device;  // the terminal's device, which another descriptor may share
  termios settings;
};
constexpr int kMaxTerminals = 2;  // the read side and the write side
SavedTerminal savedTerminals[kMaxTerminals];
std::atomic<int> savedCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

bool AlreadySaved(const struct stat& status) {
  if (!S_ISCHR(status.st_mode)) return false;
  const int count = savedCount.load();
  for (int i = 0; i < count; ++i) {
    if (savedTerminals[i].device == status.st_rdev) return true;
  }
  return false;
}

// Keeps the settings of the terminal on `fd` (whose fstat is `status`) and
// switches it to raw mode; true when `fd` is a terminal. Keys reach the door
// one by one, unechoed, and ^C or ^Z are bytes from the caller; what the door
// sends goes out as it is (no LF to CR LF). A terminal that the line's other
// descriptor already put in raw mode is left as it is; a descriptor whose
// settings cannot be read is no terminal.
bool SaveAndMakeRaw(int fd, const struct stat& status) {
  if (AlreadySaved(status)) return true;
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  const int count = savedCount.load();
  savedTerminals[count] = {fd, status.st_rdev, settings};
  savedCount.store(count + 1);
  termios raw = settings;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  return true;
}

void ReleaseTerminals() {
  RestoreConnectionTerminals();
  savedCount.store(0);
}

// A description of the write side's file of the line's own, in non-blocking
// mode, or -1. The BBS's descriptor `fd` (whose fstat is `status`) stays as it
// is (its flags are shared with the BBS's copy); a terminal or a pipe opened
// again through /proc is a new description whose flags are the door's alone.
// A socket cannot be opened so.
int OwnNonBlockingWriter(int fd, const struct stat& status) {
  if (!(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

class ConnectionLine : public DescriptorLine {
 public:
  ConnectionLine(PollRegistry& registry, int readFd, int writeFd, int ownWriter, bool readTerminal)
      : DescriptorLine(registry, readFd, ownWriter >= 0 ? ownWriter : writeFd),
        ownWriter_(ownWriter) {
    LetWaiterRead();
    ReadSideIsTerminal(readTerminal);
  }
  // The BBS gets its terminal back however the visit ends.
  ~ConnectionLine() override {
    Flush();
    ReleaseTerminals();
    if (ownWriter_ >= 0) close(ownWriter_);
  }
  bool WritesNeverBlock() const override { return ownWriter_ >= 0; }

  // The caller is gone on SIGHUP, at the end of input or on an error.
  bool CarrierLost() override {
    if (HangUpSignalled()) MarkLost();
    return HungUp();
  }
  void Restore() override {
    Flush();
    ReleaseTerminals();
  }

 private:
  int ownWriter_;
};

}  // namespace

std::unique_ptr<SerialLine> OpenConnectionOn(PollRegistry& registry, int readFd, int writeFd) {
  // Each side looked at once: a descriptor that is not open has no status.
  struct stat readStatus {};
  struct stat writeStatus {};
  if (fstat(readFd, &readStatus) != 0 || fstat(writeFd, &writeStatus) != 0) return nullptr;
  // One connection at a time: what an earlier one saved is put back first.
  ReleaseTerminals();
  const bool readTerminal = SaveAndMakeRaw(readFd, readStatus);
  SaveAndMakeRaw(writeFd, writeStatus);
  return std::make_unique<ConnectionLine>(registry, readFd, writeFd,
                                          OwnNonBlockingWriter(writeFd, writeStatus), readTerminal);
}

void RestoreConnectionTerminals() {
  const int count = savedCount.load();
  for (int i = 0; i < count; ++i) {
    tcsetattr(savedTerminals[i].fd, TCSANOW, &savedTerminals[i].settings);
  }
}

}  // namespace platform::posix
