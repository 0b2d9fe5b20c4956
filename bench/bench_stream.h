// SPDX-License-Identifier: MIT
// What a program under test writes to a pseudo-terminal, read as it comes by
// sleeping in poll() over every terminal of a measurement.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// When a read returned and how many bytes it brought.
struct Chunk {
  double time;
  std::size_t size;
  std::size_t offset;  // where its bytes start in the stream
};

class PtyStream {
 public:
  explicit PtyStream(int master) : master_(master) {}

  // Reads what is waiting without blocking; false once the other side is gone.
  bool ReadAvailable();
  // Writes every byte; false when the other side is gone.
  bool Send(std::string_view bytes);

  int descriptor() const { return master_; }
  bool closed() const { return closed_; }
  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  // Where `pattern` ends, searching from `from`; npos when it is not there yet.
  std::size_t EndOf(std::string_view pattern, std::size_t from = 0) const;

  void RecordChunks(bool on) { recording_ = on; }
  const std::vector<Chunk>& chunks() const { return chunks_; }

 private:
  int master_;
  bool closed_ = false;
  bool recording_ = false;
  std::string bytes_;
  std::vector<Chunk> chunks_;
};

// Sleeps on every open stream and reads what arrives until `done` holds or
// `seconds` pass; true when `done` held. Streams that are gone drop out of the
// poll, so a hang-up never makes the wait spin.
bool PumpUntil(const std::vector<PtyStream*>& streams, const std::function<bool()>& done,
               double seconds);

// Waits until `pattern` appears in `stream` at or after `from` (the others are
// read meanwhile); returns the offset just past it, or npos.
std::size_t WaitFor(const std::vector<PtyStream*>& streams, PtyStream& stream,
                    std::string_view pattern, std::size_t from, double seconds);

// Reads everything for `seconds`.
void DrainFor(const std::vector<PtyStream*>& streams, double seconds);

}  // namespace bench
