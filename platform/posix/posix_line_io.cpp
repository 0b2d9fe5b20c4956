// SPDX-License-Identifier: MIT
#include "platform/posix/posix_line_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/posix/posix_clock.h"
#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

// Small enough that a write after POLLOUT does not block on a pipe (it takes
// at least this much at once); a terminal with less room takes a part and
// waits briefly for the rest, and a signal ends that wait with a short count.
constexpr std::size_t kWriteChunk = 512;
constexpr std::size_t kReadChunk = PollRegistry::kReadAheadChunk;
// More than a whole screen: what is queued beyond this goes out at once.
constexpr std::size_t kQueueLimit = 16384;
// What the queue holds before it must grow: the door's first screen, banner,
// wall and menu, fits in it.
constexpr std::size_t kQueueRoom = 4000;
// How long a full line is waited on before its carrier is looked at again
// (a serial device's DCD does not wake poll()).
constexpr int kWritableWaitMs = 1000;

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
constexpr double kLookInterval = 0.001;  // seconds between two looks at the line
// A caller who takes no byte for this long is gone, as one who types nothing
// for this long is: otherwise a caller who stops reading holds the node.
constexpr double kStalledSendSeconds = 120;
// How long a caller may still take what was sent once a stop is signalled:
// enough for a screen on any line that is moving, short enough that a stop
// is a stop.
constexpr double kStopGraceSeconds = 0.5;

// What `fd` reports for `events` right now, without waiting.
short PollNow(int fd, short events) {
  pollfd entry{fd, events, 0};
  if (poll(&entry, 1, 0) <= 0) return 0;
  return entry.revents;
}

bool Retryable(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

DescriptorLine::DescriptorLine(PollRegistry& registry, int readFd, int writeFd)
    : registry_(registry), readFd_(readFd), writeFd_(writeFd), stalledSendLimit_(kStalledSendSeconds) {
  registry_.Watch(readFd_);
  registry_.HoldOutput(*this);
  // Room for a screen at once, made once: growing it from text to text would
  // leave each smaller block behind on the heap.
  queued_.reserve(kQueueRoom);
}

DescriptorLine::~DescriptorLine() {
  registry_.DropOutput(*this);
  registry_.Unwatch(readFd_);
}

bool DescriptorLine::HasInput() {
  LetGoOfCarrier();  // a read may find the caller gone
  if (next_ < buffer_.size()) return true;
  if (lost_) return false;
  // Right after a wait, what it found tells: bytes that come later wake the
  // next wait at once.
  if (registry_.Waits() != inputWait_) {
    inputWait_ = registry_.Waits();
    const short found = registry_.LastEvents(readFd_);
    if (found & POLLIN) {
      Fill();
      return next_ < buffer_.size();
    }
    if (found & kGone) return !LookForHangUp() && HasInput();
    return false;
  }
  // A read since the last wait that took less than it could have emptied
  // what the kernel held; what comes after it wakes the next wait. (Without
  // a waiter, the line looks every time.)
  if (drained_ && registry_.Waits() > 0 && drainedWait_ == registry_.Waits()) return false;
  const short ready = PollNow(readFd_, POLLIN);
  if (ready & POLLIN) {
    Fill();
    return next_ < buffer_.size();
  }
  if (ready & kGone) lost_ = true;
  return false;
}

int DescriptorLine::ReadByte() {
  if (!HasInput()) return -1;
  return static_cast<unsigned char>(buffer_[next_++]);
}

std::size_t DescriptorLine::ReadWaiting(std::string& bytes, std::size_t most) {
  if (!HasInput()) return 0;
  // What the buffer holds, in one piece: a paste or a fast typist's keys
  // are taken at once, not byte by byte.
  const std::size_t count = std::min(most, buffer_.size() - next_);
  bytes.append(buffer_, next_, count);
  next_ += count;
  return count;
}

ssize_t DescriptorLine::ReadSome(char* bytes, std::size_t size) {
  return read(readFd_, bytes, size);
}

ssize_t DescriptorLine::WriteSome(const char* bytes, std::size_t size) {
  return write(writeFd_, bytes, size);
}

void DescriptorLine::Received(std::string_view bytes, std::string& buffer) {
  buffer.append(bytes);
}

// Reads what the descriptor has now; only called when poll() said readable,
// so the read returns at once even on a shared blocking descriptor. What is
// queued goes out first: a caller who keeps typing never lets the door wait,
// and must still see the echo of what was read before. (A read that a flush
// makes, looking at the carrier, leaves the queue to that flush.) The count
// of bytes the read brought, even when none of them were data; 0 or less for
// none.
ssize_t DescriptorLine::Fill() {
  if (!queued_.empty() && !flushing_) Flush();
  char chunk[kReadChunk];
  // What the waiter read while it slept in this line's read comes first,
  // taken from where the waiter keeps it.
  std::string_view bytes = registry_.ReadAhead(readFd_).substr(0, sizeof chunk);
  const bool ahead = !bytes.empty();
  ssize_t count = static_cast<ssize_t>(bytes.size());
  if (!ahead) {
    count = ReadSome(chunk, sizeof chunk);
    bytes = std::string_view(chunk, count > 0 ? static_cast<std::size_t>(count) : 0);
  }
  drained_ = count > 0 && static_cast<std::size_t>(count) < sizeof chunk;
  drainedWait_ = registry_.Waits();
  if (count > 0) {
    buffer_.erase(0, next_);
    next_ = 0;
    Received(bytes, buffer_);
    if (ahead) registry_.DropReadAhead(bytes.size());
    return count;
  }
  // End of input, or an error such as EIO from a closed pty: the caller left.
  if (count == 0 || !Retryable(errno)) lost_ = true;
  return count;
}

bool DescriptorLine::DueForLook() {
  // Between two waits a look can only find something the door acts on once
  // the line has been written to: until then what the door shows is only
  // queued. So after the first look the clock is read only after a wait or
  // a write.
  if (QuietSinceLook()) return false;
  const double seconds = MonotonicSeconds();
  if (lastLook_ >= 0 && seconds - lastLook_ < kLookInterval) return false;
  Looked(seconds);
  return true;
}

void DescriptorLine::Looked(double seconds) {
  lastLook_ = seconds;
  lookWait_ = registry_.Waits();
  wroteSinceLook_ = false;
}

bool DescriptorLine::HungUpSinceLook() {
  // A wait that found nothing wrong on the line is a look of its own.
  if (registry_.Waits() != carrierWait_) {
    carrierWait_ = registry_.Waits();
    Looked(MonotonicSeconds());
    return (registry_.LastEvents(readFd_) & kGone) && LookForHangUp();
  }
  if (!DueForLook()) return false;
  return LookForHangUp();
}

bool DescriptorLine::LookForHangUp() {
  const short ready = PollNow(readFd_, static_cast<short>(POLLIN | hangUpEvents_));
  if (ready & POLLNVAL) {
    lost_ = true;
  } else if (ready & (POLLHUP | POLLERR | hangUpEvents_)) {
    // Bytes the caller sent before leaving are kept; once none are left the
    // read finds the end and the carrier is lost.
    if (ready & POLLIN) {
      Fill();
    } else {
      lost_ = true;
    }
  }
  return lost_;
}

bool DescriptorLine::Send(std::string_view bytes) {
  if (lost_) return false;
  queued_.append(bytes);
  if (queued_.size() >= kQueueLimit) return Flush();
  return true;
}

bool DescriptorLine::Flush() {
  std::string_view bytes = queued_;
  double lastProgress = MonotonicSeconds();
  const bool neverBlocks = WritesNeverBlock();
  bool writable = neverBlocks;  // such a line is tried before it is waited on
  flushing_ = true;
  while (!bytes.empty()) {
    // What is left reaches nobody once the caller is gone; after a stop
    // signal the caller has a short grace to take it, as the program ends.
    if (CarrierLost() || HangUpSignalled() || (StopSignalled() && StopGraceLeft() <= 0)) {
      queued_.clear();
      dropped_ = true;
      flushing_ = false;
      LetGoOfCarrier();
      return false;
    }
    if (MonotonicSeconds() - lastProgress >= stalledSendLimit_) lost_ = true;
    if (!writable && !WaitWritable()) continue;
    const ssize_t count =
        WriteSome(bytes.data(), neverBlocks ? bytes.size() : std::min(bytes.size(), kWriteChunk));
    writable = neverBlocks;
    wroteSinceLook_ = true;
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      lastProgress = MonotonicSeconds();
    } else if (count < 0 && Retryable(errno)) {
      writable = false;  // full: wait for room
    } else if (count < 0) {
      lost_ = true;  // EPIPE, EIO: nobody is reading any more
    }
  }
  queued_.clear();
  flushing_ = false;
  // Written, or about to wait (for input, or for something else such as
  // another program's lock): the next carrier test looks again, however soon
  // it comes, so that a caller who hung up during a short wait outside the
  // waiter is found at the first text after it.
  wroteSinceLook_ = true;
  lastLook_ = -1;
  LetGoOfCarrier();
  return !dropped_;
}

double DescriptorLine::StopGraceLeft() {
  const double now = MonotonicSeconds();
  if (stopSeenAt_ < 0) stopSeenAt_ = now;
  return stopSeenAt_ + kStopGraceSeconds - now;
}

// Sleeps until the write side takes bytes, a signal arrives, or a second has
// passed; true only when a write may go ahead without blocking. A write side
// that is gone marks the carrier lost. Once a stop is signalled the signal
// pipe stays full, so that every wait sees it: only the line is watched then,
// for what is left of the grace.
bool DescriptorLine::WaitWritable() {
  pollfd entries[2] = {{writeFd_, POLLOUT, 0}, {SignalPipe(), POLLIN, 0}};
  wroteSinceLook_ = true;  // a full line's carrier is looked at after each wait for room
  const bool stopping = StopSignalled();
  const int timeout = stopping ? static_cast<int>(std::ceil(std::max(StopGraceLeft(), 0.0) * 1000))
                               : kWritableWaitMs;
  if (poll(entries, stopping ? 1 : 2, timeout) <= 0) return false;
  // The flags tell what the signal meant; the pipe only had to wake us, and
  // left full it would keep poll() from sleeping.
  if (!stopping && (entries[1].revents & POLLIN) && !StopSignalled() && !HangUpSignalled()) {
    DrainSignalPipe();
  }
  if (entries[0].revents & kGone) {
    lost_ = true;
    return false;
  }
  return (entries[0].revents & POLLOUT) != 0;
}

void DescriptorLine::Purge() {
  LetGoOfCarrier();  // a read may find the caller gone
  buffer_.clear();
  next_ = 0;
  if (lost_) return;
  if (readTerminal_ < 0) readTerminal_ = isatty(readFd_) ? 1 : 0;
  if (readTerminal_ == 1) tcflush(readFd_, TCIFLUSH);
  // What the waiter read ahead, and what the kernel holds now, and no more:
  // a caller who never stops sending must not keep the door here, and a stop
  // or a hang-up is seen between two reads. Bytes that arrive meanwhile are
  // the caller's next input. (The reads go through Fill, so that a protocol
  // spoken on the line keeps its place.)
  while (registry_.HoldsReadAhead(readFd_) && Fill() > 0) {
  }
  int waiting = 0;
  if (ioctl(readFd_, FIONREAD, &waiting) != 0) waiting = static_cast<int>(kReadChunk);
  auto left = static_cast<std::size_t>(std::max(waiting, 0));
  while (left > 0 && !StopSignalled() && !HangUpSignalled() &&
         (PollNow(readFd_, POLLIN) & POLLIN)) {
    const ssize_t count = Fill();
    if (count <= 0) break;
    left -= std::min(left, static_cast<std::size_t>(count));
  }
  buffer_.clear();
  next_ = 0;
}

}  // namespace platform::posix
