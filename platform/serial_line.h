// SPDX-License-Identifier: MIT
// The connections to a remote caller that the host offers: the BBS's own
// connection on standard input and output, a socket inherited from the BBS,
// or a serial device.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One open connection to the caller.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // True once the caller is gone (carrier down, hang-up, end of input).
  virtual bool CarrierLost() = 0;
  // True while the line holds the answer of its last carrier test, "still
  // there": nothing but a signal could have changed it since, so CarrierLost
  // would say false again. Two loads, for a caller that asks before every
  // byte it shows; a line that never holds its answer always says false.
  bool CarrierHeld() const { return *heldUntil_ == 0; }
  // True when a received byte is waiting to be read.
  virtual bool HasInput() = 0;
  // The next received byte, or -1 when none is waiting.
  virtual int ReadByte() = 0;
  // Appends to `bytes` the received bytes that wait now, at most `most`, in
  // order, as ReadByte would give them one by one; their count.
  virtual std::size_t ReadWaiting(std::string& bytes, std::size_t most) {
    std::size_t count = 0;
    for (int byte; count < most && HasInput() && (byte = ReadByte()) >= 0; ++count) {
      bytes.push_back(static_cast<char>(byte));
    }
    return count;
  }
  // Sends the bytes in order; false when the carrier is known lost. A line
  // may queue them: queued bytes go out before the program next waits for
  // input, before it ends, when the line is restored, or on Flush.
  virtual bool Send(std::string_view bytes) = 0;
  // Sends whatever is queued now, waiting while the line is full; false when
  // some of it was dropped: the carrier was lost, or a stop was asked for and
  // the caller took no more within a short grace. After a Flush the next
  // CarrierLost looks at the line again. A line that queues nothing has
  // nothing to send.
  virtual bool Flush() { return true; }
  // Discards what was received and not yet read.
  virtual void Purge() = 0;
  // Puts the line back as it was before it was opened (settings, modem
  // lines). The line stays open until the object is destroyed.
  virtual void Restore() = 0;

 protected:
  // Holds the answer "carrier there" until the line lets go of it, which it
  // does on its own next read, write or wait, or until `signalled` (a flag a
  // signal handler sets when the caller may be gone) turns non-zero.
  void HoldCarrier(const volatile std::sig_atomic_t& signalled) { heldUntil_ = &signalled; }
  void LetGoOfCarrier() { heldUntil_ = &kNotHeld; }

 private:
  // What a line holds on to when it holds no answer: never zero, so that
  // CarrierHeld is one test.
  static inline const volatile std::sig_atomic_t kNotHeld = 1;
  const volatile std::sig_atomic_t* heldUntil_ = &kNotHeld;
};

struct LineSettings {
  int dataBits = 8;
  int parity = 0;  // 0 none, 1 odd, 2 even
  int stopBits = 1;
  std::int32_t speed = 0;  // 0 leaves the speed as it is
  int flowControl = 0;     // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
};

class SerialLines {
 public:
  virtual ~SerialLines() = default;
  // The BBS's connection to the caller, or null when there is none.
  virtual std::unique_ptr<SerialLine> OpenConnection() = 0;
  // The caller's connection on a socket the BBS left open for the program
  // (its number or handle is in the drop file), with telnet spoken on it:
  // commands are taken out of what is read and every FFh sent is doubled.
  // Null when `handle` is not an open socket. The socket is closed when the
  // line is destroyed and never shut down, so the BBS's copy keeps the caller.
  virtual std::unique_ptr<SerialLine> OpenSocket(std::int64_t handle) = 0;
  // The caller's serial port, which the BBS keeps open and lends the program
  // (its handle is in the drop file), as the BBS set it up: its speed and
  // line format are left alone. Null when `handle` is no open serial port,
  // and on a host whose BBS packages lend no such handle.
  virtual std::unique_ptr<SerialLine> OpenLentPort(std::int64_t handle) {
    static_cast<void>(handle);
    return nullptr;
  }
  // True when the sysop named a serial device for COM port `port` (1 and up);
  // without one the caller is on the BBS's connection.
  virtual bool DeviceNamed(int port) = 0;
  // COM port `port` (1 and up), a device the sysop named, set up with
  // `settings`, or null with a one-line reason in `error` when it cannot be
  // opened.
  virtual std::unique_ptr<SerialLine> OpenDevice(int port, const LineSettings& settings,
                                                 std::string& error) = 0;
};

}  // namespace platform
