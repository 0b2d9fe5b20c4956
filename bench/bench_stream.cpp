// SPDX-License-Identifier: MIT
#include "bench/bench_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "bench/bench_process.h"

namespace bench {

// Collects what programs write to pseudo-terminals and waits for given output. PumpUntil is the
// one loop that sleeps: it polls the open streams and calls ReadAvailable on those with news,
// while WaitFor and DrainFor only supply its condition. Bytes are appended and never dropped, so
// an offset taken from size() stays valid as a starting point for later searches. Once a stream is
// closed it stays closed.
bool PtyStream::ReadAvailable() {
  if (closed_) return false;
  char buffer[8192];
  while (true) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      // Recorded before the append, so that the offset is where this read's bytes start.
      if (recording_) chunks_.push_back({Now(), static_cast<std::size_t>(got), bytes_.size()});
      bytes_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // 0 or EIO: the slave side has been closed by its last holder.
    closed_ = true;
    return false;
  }
}

bool PtyStream::Send(std::string_view bytes) {
  while (!bytes.empty() && !closed_) {
    const ssize_t put = write(master_, bytes.data(), bytes.size());
    if (put > 0) {
      // A write may take only part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd entry{master_, POLLOUT, 0};
      poll(&entry, 1, 100);
    } else {
      closed_ = true;
    }
  }
  return !closed_;
}

std::size_t PtyStream::EndOf(std::string_view pattern, std::size_t from) const {
  const std::size_t at = bytes_.find(pattern, from);
  return at == std::string::npos ? std::string::npos : at + pattern.size();
}

bool PumpUntil(const std::vector<PtyStream*>& streams, const std::function<bool()>& done,
               double seconds) {
  const double deadline = Now() + seconds;
  std::vector<pollfd> entries;
  std::vector<PtyStream*> open;
  while (true) {
    // Tested before the clock, so bytes that came in the last poll still count at the deadline.
    if (done()) return true;
    const double left = deadline - Now();
    if (left <= 0) return false;
    // Rebuilt on each pass so that closed streams drop out; `entries` and `open` are filled
    // together and share their indexes.
    entries.clear();
    open.clear();
    for (PtyStream* stream : streams) {
      if (stream->closed()) continue;
      entries.push_back({stream->descriptor(), POLLIN, 0});
      open.push_back(stream);
    }
    // Rounded up, so the last fraction of a millisecond is slept, not spun.
    const int timeout = static_cast<int>(std::ceil(left * 1000));
    if (poll(entries.data(), entries.size(), timeout) <= 0) continue;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Any event leads to a read, a hang-up included, since it is the read that marks the stream
      // closed.
      if (entries[i].revents != 0) open[i]->ReadAvailable();
    }
  }
}

std::size_t WaitFor(const std::vector<PtyStream*>& streams, PtyStream& stream,
                    std::string_view pattern, std::size_t from, double seconds) {
  std::size_t end = std::string::npos;
  PumpUntil(
      streams,
      [&] {
        // The search comes before the closed() test, so a pattern in the last bytes before a
        // hang-up is still found.
        end = stream.EndOf(pattern, from);
        return end != std::string::npos || stream.closed();
      },
      seconds);
  return end;
}

void DrainFor(const std::vector<PtyStream*>& streams, double seconds) {
  PumpUntil(
      streams, [] { return false; }, seconds);
}

}  // namespace bench
