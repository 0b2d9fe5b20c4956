// SPDX-License-Identifier: MIT
// Reading and writing a caller's bytes on a pair of descriptors without ever
// blocking the door: every read and write waits in poll() first. Both caller
// bindings (the BBS's connection and a serial device) build on it.
//
// What the door sends is queued and goes out in one go before the next wait
// for input (the waiter asks the registry), before the program ends, or at
// once when much is queued: a screen costs one write instead of one a text.
// A read after a wait uses what the wait found instead of asking again.
//
// The carrier, once found lost, stays lost: end of input, an error on either
// side, or a hang-up reported by poll() all count as the caller being gone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/poll_registry.h"
#include "platform/posix/signals.h"
#include "platform/serial_line.h"

namespace platform::posix {

class DescriptorLine : public SerialLine, private QueuedOutput {
 public:
  // Watches `readFd` in `registry` for as long as the line lives.
  DescriptorLine(PollRegistry& registry, int readFd, int writeFd);
  ~DescriptorLine() override;
  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;

  // Bytes already read and kept, or what the descriptor has now (read at once
  // into the buffer). A read of nothing (end of input) or an error marks the
  // carrier lost.
  bool HasInput() override;
  int ReadByte() override;
  std::size_t ReadWaiting(std::string& bytes, std::size_t most) override;
  // Queues the bytes; false once the carrier is known lost.
  bool Send(std::string_view bytes) override;
  // Writes what is queued in small pieces, each after poll() said the
  // descriptor takes bytes, sleeping there while it is full. Stops (false,
  // the rest dropped) when the carrier is lost or a hang-up signal arrives;
  // after a stop signal it writes on for half a second at most, so that what
  // was sent before the stop still reaches a caller who reads, and one who
  // stopped reading cannot hold the door. Once bytes were dropped so (by
  // this flush or by one a read made first) every later flush is false too:
  // the caller never got all that was sent.
  bool Flush() override;
  // How long Send waits for a caller who takes no byte before the carrier
  // counts as lost (two minutes unless set).
  void SetStalledSendLimit(double seconds) { stalledSendLimit_ = seconds; }
  // Drops the kept bytes, the terminal's input queue and what the kernel holds
  // at this moment; what arrives while it reads is kept, so that a flood
  // cannot hold it.
  void Purge() override;

 protected:
  // Looks at the read side for a hang-up when a look is due; true once the
  // carrier is lost. An answer "there" found while the line is quiet is held
  // (CarrierHeld) until the line next reads, writes or waits (every wait
  // first flushes), or a hang-up signal comes: the lines that ask here end
  // on that signal too.
  bool HungUp() {
    const bool lost =
        lost_ || ((!QuietSinceLook() || registry_.Waits() != carrierWait_) && HungUpSinceLook());
    if (!lost && QuietSinceLook()) {
      HoldCarrier(hangUpFlag);
    } else {
      LetGoOfCarrier();
    }
    return lost;
  }
  // The look itself: a hang-up or an error on the line marks the carrier lost.
  bool LookForHangUp();
  bool IsLost() const { return lost_; }
  void MarkLost() { lost_ = true; }
  // True at most once a millisecond, and between two waits only after a
  // write: the door asks for the carrier before every byte it shows, and the
  // line is looked at only that often.
  bool DueForLook();
  int ReadFd() const { return readFd_; }
  // The one read and the one write of the line, each called only after
  // poll() said it can go ahead; a line on a socket reads and writes with
  // flags of its own.
  virtual ssize_t ReadSome(char* bytes, std::size_t size);
  virtual ssize_t WriteSome(const char* bytes, std::size_t size);
  // True when WriteSome never blocks (a descriptor of the line's own in
  // non-blocking mode, or a send that does not wait): Flush then writes
  // first, all at once, and waits in poll() only when the line is full.
  virtual bool WritesNeverBlock() const { return false; }
  // Keeps what a read brought in `buffer`; a line that speaks a protocol
  // keeps only the data.
  virtual void Received(std::string_view bytes, std::string& buffer);
  // Events beside POLLIN that mean the caller is gone on this line.
  void AlsoHangUpOn(short events) { hangUpEvents_ = events; }
  // Lets the waiter sleep in a read of this line's descriptor (plain read(),
  // on the descriptor's own blocking mode) when it watches nothing else.
  void LetWaiterRead() { registry_.LetWaiterRead(readFd_); }
  // Tells Purge whether the read side is a terminal, whose input queue it
  // empties; a line that does not tell is asked at its first purge.
  void ReadSideIsTerminal(bool terminal) { readTerminal_ = terminal ? 1 : 0; }

 private:
  ssize_t Fill();
  bool WaitWritable();
  // Seconds left of the grace after a stop signal, counted from the first
  // time the line saw the stop.
  double StopGraceLeft();
  void Looked(double seconds);
  // No wait and no write since the line was last looked at, in a program
  // that sleeps in the waiter.
  bool QuietSinceLook() const {
    return registry_.HasWaiter() && lastLook_ >= 0 && registry_.Waits() == lookWait_ &&
           !wroteSinceLook_;
  }
  bool HungUpSinceLook();
  void SendQueued() override { Flush(); }

  PollRegistry& registry_;
  int readFd_;
  int writeFd_;
  std::string buffer_;  // received and not yet read, from `next_` on
  std::size_t next_ = 0;
  std::string queued_;  // sent by the door and not yet written
  bool dropped_ = false;  // some of it was dropped, never written
  bool flushing_ = false;  // a flush is under way: a read in it writes nothing
  bool lost_ = false;
  // The registry's wait count when the line last used what a wait found, for
  // its input and for its carrier.
  std::uint64_t inputWait_ = 0;
  bool drained_ = false;  // the last read took all the kernel held then,
  std::uint64_t drainedWait_ = 0;  // after this many waits
  std::uint64_t carrierWait_ = 0;
  double lastLook_ = -1;  // monotonic seconds of the last look at the line,
  std::uint64_t lookWait_ = 0;  // after this many waits
  bool wroteSinceLook_ = false;  // a write was tried, or waited for, since that look
  double stalledSendLimit_;
  double stopSeenAt_ = -1;  // monotonic seconds when a flush first saw a stop signal
  short hangUpEvents_ = 0;
  signed char readTerminal_ = -1;  // unknown until told or asked
};

}  // namespace platform::posix
