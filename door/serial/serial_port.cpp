// SPDX-License-Identifier: MIT
#include "door/serial/serial_port.h"

#include <string>

namespace {

bool IsFossilRate(std::int32_t speed) {
  switch (speed) {
    case 0: case 300: case 1200: case 2400: case 4800: case 9600: case 19200: case 38400:
      return true;
    default:
      return false;
  }
}

}  // namespace

void SerialPort::OpenPort(int port, std::int16_t& irq, int dataBits, int parity, int stopBits,
                          std::int32_t speed, int flowControl, int useFossil, std::string& error) {
  if (port <= 0) return;
  if (callerSocket_) {
    OpenCallerSocket(irq, useFossil);
    return;
  }
  // The port the BBS lent is the caller's line, whatever the link file says
  // of the line; like a FOSSIL driver it leaves speed and format alone.
  if (lentPort_) {
    line_ = lines_.OpenLentPort(*lentPort_);
    if (line_) {
      if (useFossil != 0) irq = kFossilSignature;
      return;
    }
  }
  if (useFossil != 0) {
    // The BBS lends its connection as a FOSSIL driver lent the port: the
    // driver answers with its signature when it took the line.
    onConnection_ = true;
    if (!IsFossilRate(speed)) {
      irq = 0;
      return;
    }
    line_ = lines_.OpenConnection();
    irq = line_ ? kFossilSignature : 0;
    return;
  }
  if (!lines_.DeviceNamed(port)) {
    // No device for this port: the caller is on the BBS's connection, and a
    // missing one is a port without carrier.
    onConnection_ = true;
    line_ = lines_.OpenConnection();
    lost_ = line_ == nullptr;
    if (lost_) {
      error = "COM" + std::to_string(port) +
              ": no device linked here, and standard input or output is closed";
    }
    return;
  }
  platform::LineSettings settings{dataBits, parity, stopBits, speed, flowControl};
  line_ = lines_.OpenDevice(port, settings, error);
  // A device that cannot be opened is a port without carrier.
  lost_ = line_ == nullptr;
}

// A telnet caller is never on a COM port: the socket, or else the BBS's
// connection on standard input and output, whatever the FOSSIL flag and the
// speed say. The line speed is the BBS's business on both.
void SerialPort::OpenCallerSocket(std::int16_t& irq, int useFossil) {
  line_ = lines_.OpenSocket(*callerSocket_);
  // A socket that the BBS put on standard input or output (0 or 1) is the
  // caller's too: the sysop's screen must not go there.
  onConnection_ = !line_ || *callerSocket_ == 0 || *callerSocket_ == 1;
  if (!line_) line_ = lines_.OpenConnection();
  lost_ = line_ == nullptr;
  if (useFossil != 0) irq = line_ ? kFossilSignature : 0;
}

void SerialPort::ClosePort() {
  if (line_) line_->Restore();
  line_.reset();
}

bool SerialPort::CharsWaiting() {
  if (!line_ || CarrierLost()) return false;
  if (!utf8_) return line_->HasInput();
  // Only whole characters wait; the bytes of one begun stay in the decoder
  // until the rest arrives.
  while (nextTyped_ == typed_.size() && line_->HasInput()) {
    const int byte = line_->ReadByte();
    if (byte < 0) break;
    typed_.erase(0, nextTyped_);
    nextTyped_ = 0;
    decoder_.Feed(static_cast<std::uint8_t>(byte), typed_);
  }
  return nextTyped_ < typed_.size();
}

std::uint8_t SerialPort::ReadChar() {
  if (!line_) return 0;
  if (utf8_) {
    if (!CharsWaiting()) return 0;
    return static_cast<std::uint8_t>(typed_[nextTyped_++]);
  }
  const int byte = line_->ReadByte();
  return byte < 0 ? 0 : static_cast<std::uint8_t>(byte);
}

void SerialPort::ReadWaiting(std::string& bytes, std::size_t most) {
  if (!line_ || most == 0 || !CharsWaiting()) return;
  // Decoded UTF-8 comes a character at a time, from the decoder.
  if (utf8_) {
    bytes.push_back(static_cast<char>(ReadChar()));
    return;
  }
  line_->ReadWaiting(bytes, most);
}

void SerialPort::SendString(std::string_view bytes) {
  if (!line_) return;
  const bool sent = utf8_ ? line_->Send(Cp437ToCallerUtf8(bytes)) : line_->Send(bytes);
  if (!sent) outputLost_ = true;
}

bool SerialPort::Flush() {
  if (line_ && !line_->Flush()) outputLost_ = true;
  return !outputLost_;
}

void SerialPort::PurgeInput() {
  typed_.clear();
  nextTyped_ = 0;
  decoder_.Reset();
  if (line_) line_->Purge();
}
