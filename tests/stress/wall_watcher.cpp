// SPDX-License-Identifier: MIT
#include "tests/stress/wall_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace stress {

namespace {

// Follows the wall on a background thread. Each turn of the loop reads the whole wall under a
// shared lock, checks its tail, passes a changed reading to the history and hands on returned
// passes; then it sleeps until the file changes, a pass comes back, Stop is called or 100 ms go
// by. The mutex covers just the snapshot counter and the returned passes. The thread fills the
// history and the errors without it, so they are to be read after Stop has joined the thread.
constexpr int kLongestPauseMs = 100;
constexpr std::size_t kMostErrors = 20;

// Sets or clears a lock over the whole file that belongs to this open file.
bool Lock(int fd, short type) {
  // The empty braces matter: open-file locks require l_pid to be 0, and a length of 0 reaches to
  // the end of the file, however far it grows.
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  while (fcntl(fd, F_OFD_SETLKW, &request) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::string Bytes(int fd, std::size_t length) {
  std::string bytes(length, '\0');
  const ssize_t got = pread(fd, bytes.data(), length, 0);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

}  // namespace

WallHistory::WallHistory(const WallEntries& first) {
  for (const Entry& entry : first) Append(entry);
}

std::string WallHistory::Append(const Entry& entry) {
  // The set remembers entries that have long left the window, so one that comes back later is
  // caught too.
  if (!sequences_.insert(entry.sequence).second) {
    return "entry " + std::to_string(entry.sequence) + " came onto the wall twice";
  }
  entries_.push_back(entry);
  return {};
}

// If the window holds entries 1 to 8 and the new wall 3 to 10, start points at 3 and kept is 6: 3
// to 8 must match in order, then 9 and 10 are appended. If the new first entry is not in the
// window, kept is 0, the comparison of an empty range passes, a gap is counted and the whole wall
// is appended.
std::string WallHistory::Follow(const WallEntries& next) {
  // The window the last snapshot showed, and where the new one starts in it.
  const auto window = entries_.end() - kWallEntries;
  const auto start = std::find(window, entries_.end(), next.front());
  const auto kept = static_cast<std::size_t>(entries_.end() - start);
  if (start == entries_.end()) ++gaps_;
  if (!std::equal(start, entries_.end(), next.begin())) {
    return "the wall changed other than by shifting: entry " +
           std::to_string(next.front().sequence) + " is followed out of turn";
  }
  for (std::size_t i = kept; i < next.size(); ++i) {
    if (std::string error = Append(next[i]); !error.empty()) return error;
  }
  return {};
}

WallWatcher::WallWatcher(std::string wallPath, const WallEntries& first)
    : wallPath_(std::move(wallPath)), history_(first), last_(first) {
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  // Non-blocking, because the loop reads it on every turn, also when no pass came back.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Watch(); });
}

WallWatcher::~WallWatcher() {
  Stop();
}

void WallWatcher::Stop() {
  // A second call, such as the destructor's after an explicit Stop, must not close the descriptors
  // again.
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) != sizeof one) errors_.push_back("cannot stop the watcher");
  thread_.join();
  close(stopFd_);
  close(wakeFd_);
}

void WallWatcher::TakePass() {
  passes_.acquire();
}

void WallWatcher::ReturnPass() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    // A pass stamped 5 is kept by snapshot 5, which may have read the wall before the door ended,
    // and released by snapshot 6.
    returned_.push_back(snapshotsBegun_);
  }
  const std::uint64_t one = 1;
  if (write(wakeFd_, &one, sizeof one) != sizeof one) passes_.release();
}

// Passes returned before snapshot `snapshot` began go on to the next callers.
void WallWatcher::HandOnPasses(long snapshot) {
  const std::lock_guard<std::mutex> hold(mutex_);
  const auto seen = std::partition(returned_.begin(), returned_.end(),
                                   [snapshot](long returned) { return returned >= snapshot; });
  const auto count = returned_.end() - seen;
  returned_.erase(seen, returned_.end());
  if (count > 0) passes_.release(count);
}

void WallWatcher::Watch() {
  const int fd = open(wallPath_.c_str(), O_RDONLY | O_CLOEXEC);
  const int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0 || changes < 0 || inotify_add_watch(changes, wallPath_.c_str(), IN_MODIFY) < 0) {
    errors_.push_back("cannot watch " + wallPath_);
    return;
  }
  while (true) {
    Snapshot(fd);
    pollfd watched[3] = {{changes, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    poll(watched, 3, kLongestPauseMs);
    char events[4096];
    // The events' content does not matter, since the whole wall is read again; left unread, they
    // would make every poll return at once.
    while (read(changes, events, sizeof events) > 0) {
    }
    std::uint64_t returned = 0;
    if (read(wakeFd_, &returned, sizeof returned) < 0) returned = 0;
    if (watched[2].revents != 0) break;
  }
  Snapshot(fd);
  close(changes);
  close(fd);
}

void WallWatcher::Snapshot(int fd) {
  long snapshot = 0;
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    // Counted before the lock is taken, so a pass returned during the wait for it or the read is
    // left for the next snapshot.
    snapshot = ++snapshotsBegun_;
  }
  if (!Lock(fd, F_RDLCK)) {
    errors_.push_back("no shared lock on the wall");
    // Without this, callers waiting in TakePass could hang after a failed lock.
    HandOnPasses(snapshot);
    return;
  }
  struct stat status {};
  fstat(fd, &status);
  // Asks for one byte more than the wall and its tail, so that a file that has grown fails the
  // tail comparison.
  const std::string wall = Bytes(fd, kWallBytes + kTailRecords * kRecordBytes + 1);
  Lock(fd, F_UNLCK);
  ++snapshots_;

  std::string error;
  const WallReading reading = ReadEntries(wall);
  if (!reading.error.empty()) {
    error = reading.error;
  } else if (wall.substr(kWallBytes) != WallTail()) {
    error = "records past 16 changed (the file has " + std::to_string(status.st_size) + " bytes)";
  } else if (reading.entries != last_) {
    error = history_.Follow(reading.entries);
    last_ = reading.entries;
  }
  if (!error.empty() && errors_.size() < kMostErrors) errors_.push_back(error);
  HandOnPasses(snapshot);
}

}  // namespace stress
