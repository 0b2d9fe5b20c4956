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
  termios settings;
};
constexpr int kMaxTerminals = 2;  // the read side and the write side
SavedTerminal savedTerminals[kMaxTerminals];
std::atomic<int> savedCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

bool SameTerminal(int first, int second) {
  struct stat a {};
  struct stat b {};
  return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_rdev == b.st_rdev;
}

bool AlreadySaved(int fd) {
  const int count = savedCount.load();
  for (int i = 0; i < count; ++i) {
    if (SameTerminal(savedTerminals[i].fd, fd)) return true;
  }
  return false;
}

// Keeps the terminal's settings and switches it to raw mode. Keys reach the
// door one by one, unechoed, and ^C or ^Z are bytes from the caller; what the
// door sends goes out as it is (no LF to CR LF).
void SaveAndMakeRaw(int fd) {
  if (!isatty(fd) || AlreadySaved(fd)) return;
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return;
  const int count = savedCount.load();
  savedTerminals[count] = {fd, settings};
  savedCount.store(count + 1);
  termios raw = settings;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
}

void ReleaseTerminals() {
  RestoreConnectionTerminals();
  savedCount.store(0);
}

// A description of the write side's file of the line's own, in non-blocking
// mode, or -1. The BBS's descriptor stays as it is (its flags are shared with
// the BBS's copy); a terminal or a pipe opened again through /proc is a new
// description whose flags are the door's alone. A socket cannot be opened so.
int OwnNonBlockingWriter(int fd) {
  struct stat entry {};
  if (fstat(fd, &entry) != 0 || !(S_ISCHR(entry.st_mode) || S_ISFIFO(entry.st_mode))) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

class ConnectionLine : public DescriptorLine {
 public:
  ConnectionLine(PollRegistry& registry, int readFd, int writeFd, int ownWriter)
      : DescriptorLine(registry, readFd, ownWriter >= 0 ? ownWriter : writeFd),
        ownWriter_(ownWriter) {
    LetWaiterRead();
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
  if (!IsOpen(readFd) || !IsOpen(writeFd)) return nullptr;
  // One connection at a time: what an earlier one saved is put back first.
  ReleaseTerminals();
  SaveAndMakeRaw(readFd);
  SaveAndMakeRaw(writeFd);
  return std::make_unique<ConnectionLine>(registry, readFd, writeFd, OwnNonBlockingWriter(writeFd));
}

void RestoreConnectionTerminals() {
  const int count = savedCount.load();
  for (int i = 0; i < count; ++i) {
    tcsetattr(savedTerminals[i].fd, TCSANOW, &savedTerminals[i].settings);
  }
}

}  // namespace platform::posix
