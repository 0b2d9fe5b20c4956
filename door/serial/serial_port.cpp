#include "door/serial/serial_port.h"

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
  if (useFossil != 0) {
    // The BBS lends its connection as a FOSSIL driver lent the port: the
    // driver answers with its signature when it took the line.
    if (!IsFossilRate(speed)) {
      irq = 0;
      return;
    }
    line_ = lines_.OpenConnection();
    irq = line_ ? kFossilSignature : 0;
    return;
  }
  platform::LineSettings settings{dataBits, parity, stopBits, speed, flowControl};
  line_ = lines_.OpenDevice(port, settings, error);
  // A device that cannot be opened is a port without carrier.
  lost_ = line_ == nullptr;
}

void SerialPort::ClosePort() {
  if (line_) line_->Restore();
  line_.reset();
}

bool SerialPort::CarrierLost() {
  if (lost_) return true;
  return line_ && line_->CarrierLost();
}

bool SerialPort::CharsWaiting() {
  if (!line_ || CarrierLost()) return false;
  return line_->HasInput();
}

std::uint8_t SerialPort::ReadChar() {
  if (!line_) return 0;
  const int byte = line_->ReadByte();
  return byte < 0 ? 0 : static_cast<std::uint8_t>(byte);
}

void SerialPort::SendString(std::string_view bytes) {
  if (line_) line_->Send(bytes);
}

void SerialPort::PurgeInput() {
  if (line_) line_->Purge();
}
