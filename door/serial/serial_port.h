// SPDX-License-Identifier: MIT
// The serial port component: the seven operations through which the door
// reaches its caller.
//
// OpenPort picks one of these bindings and the other six operations work on
// whichever it picked:
//   - port 0: inert. Nothing is opened or sent, nothing waits, the carrier is
//     never lost.
//   - a caller's socket named by the drop file (a telnet caller of a
//     DOOR32.SYS): that socket; when the handle is not an open socket, the
//     BBS's connection on standard input and output instead. Either "answers"
//     1954h to a FOSSIL request when it is there.
//   - a serial port the BBS keeps open and lends by its handle (a serial
//     caller of a DOOR32.SYS): that port, as the BBS set it up; it "answers"
//     1954h to a FOSSIL request. When the handle is no open port, the choice
//     goes on below.
//   - use-FOSSIL flag not 0: the BBS's own connection (the caller on standard
//     input and output). It "answers" 1954h when the connection is there.
//   - use-FOSSIL flag 0: the COM port as a host serial device, when the sysop
//     named one for it; without one, the BBS's connection as above (no
//     answer is given or needed), so the default settings work under any BBS
//     that hands its doors the caller on standard input and output.
// No operation reports an error: a line that cannot be opened behaves as a
// port without carrier, and the door's carrier checks end the visit.
//
// For a caller whose terminal speaks UTF-8 the port converts: what is sent
// goes out as UTF-8 made from CP437, and what the caller types comes in as
// CP437, a character of several bytes as one byte once it is whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/serial_line.h"

// What a FOSSIL driver answers when it took the port.
inline constexpr std::int16_t kFossilSignature = 0x1954;

class SerialPort {
 public:
  explicit SerialPort(platform::SerialLines& lines) : lines_(lines) {}

  // Opens `port` (0 opens nothing). With a non-zero `useFossil` the answer of
  // the driver goes into `irq` (1954h when the connection was taken; 0 for a
  // speed that is no FOSSIL rate). `error` gets a one-line reason when a
  // device could not be opened, or when flag 0 found neither a device nor
  // the BBS's connection.
  void OpenPort(int port, std::int16_t& irq, int dataBits, int parity, int stopBits,
                std::int32_t speed, int flowControl, int useFossil, std::string& error);
  // Restores what OpenPort changed and releases the line.
  void ClosePort();
  // True when a line is open and its carrier is gone. Inline: the door asks
  // before every byte it shows, and while the line holds its last answer
  // that is a few loads.
  bool CarrierLost() { return lost_ || (line_ && !line_->CarrierHeld() && line_->CarrierLost()); }
  // True when a received byte waits; false while carrier is lost or inert.
  bool CharsWaiting();
  // The next received byte, 0 when none.
  std::uint8_t ReadChar();
  // The received bytes that wait now, at most `most`, appended to `bytes` as
  // ReadChar would give them one by one.
  void ReadWaiting(std::string& bytes, std::size_t most);
  // Sends the bytes in order, stopping when the carrier is lost. The line may
  // only queue them: they go out at the latest on Flush.
  void SendString(std::string_view bytes);
  // Writes what the line queued, waiting while the caller takes no bytes.
  // False once any text sent was lost: the carrier went, or a stop signal
  // came and the caller would not take the rest within its short grace.
  bool Flush();
  // Discards received bytes not yet read.
  void PurgeInput();

  // Before OpenPort: the drop file names the caller's telnet socket.
  void UseCallerSocket(std::int64_t handle) { callerSocket_ = handle; }
  // Before OpenPort: the drop file names the caller's serial port handle.
  void UseLentPort(std::int64_t handle) { lentPort_ = handle; }
  // The caller's terminal speaks UTF-8 instead of CP437.
  void SpeakUtf8() { utf8_ = true; }
  bool SpeaksUtf8() const { return utf8_; }

  bool IsOpen() const { return line_ != nullptr; }
  // True when the caller is on the BBS's connection (standard input and
  // output), which is then not the sysop's terminal.
  bool OnConnection() const { return onConnection_; }

 private:
  void OpenCallerSocket(std::int16_t& irq, int useFossil);

  platform::SerialLines& lines_;
  std::unique_ptr<platform::SerialLine> line_;
  bool lost_ = false;  // a line that could not be opened has no carrier
  std::optional<std::int64_t> callerSocket_;
  std::optional<std::int64_t> lentPort_;
  bool utf8_ = false;
  Utf8ToCp437 decoder_;
  std::string typed_;  // decoded and not yet read, from `nextTyped_` on
  std::size_t nextTyped_ = 0;
  bool onConnection_ = false;
  bool outputLost_ = false;  // text sent that never reached the caller
};
