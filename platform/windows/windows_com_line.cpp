// SPDX-License-Identifier: MIT
#include "platform/windows/windows_com_line.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/console_control.h"
#include "platform/windows/windows_clock.h"

namespace platform::windows {

namespace {

constexpr DWORD kReadChunk = 512;
constexpr DWORD kWriteChunk = 512;
// How long a write is waited on before the carrier and the stop are looked
// at again.
constexpr DWORD kWriteWaitMs = 1000;
constexpr double kLookInterval = 0.001;
// A caller who takes no byte for this long is gone (flow control held off).
constexpr double kStalledSendSeconds = 120;

// The system's own one-line text for `error`, without its line end.
std::string SystemMessage(DWORD error) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  if (message.empty()) message = "Error " + std::to_string(error);
  return message;
}

// The port's state with the node's line format: binary, the data bits,
// parity, stop bits and speed (0 leaves it), DTR raised, RTS raised or
// handshaking, XON/XOFF when asked; DSR ignored, errors not aborting.
DCB WithSettings(DCB state, const LineSettings& settings) {
  state.DCBlength = sizeof state;
  if (settings.speed > 0) state.BaudRate = static_cast<DWORD>(settings.speed);
  state.fBinary = TRUE;
  state.ByteSize = static_cast<BYTE>(settings.dataBits == 7 ? 7 : 8);
  state.fParity = settings.parity != 0;
  state.Parity = settings.parity == 1 ? ODDPARITY : settings.parity == 2 ? EVENPARITY : NOPARITY;
  state.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  const bool hardware = settings.flowControl == 2 || settings.flowControl == 3;
  const bool software = settings.flowControl == 1 || settings.flowControl == 3;
  state.fOutxCtsFlow = hardware;
  state.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  state.fOutX = software;
  state.fInX = software;
  state.fDtrControl = DTR_CONTROL_ENABLE;
  state.fOutxDsrFlow = FALSE;
  state.fDsrSensitivity = FALSE;
  state.fNull = FALSE;
  state.fAbortOnError = FALSE;
  return state;
}

class ComLine : public SerialLine {
 public:
  ComLine(HandleRegistry& registry, HANDLE port, const DCB& saved, const COMMTIMEOUTS& savedTimes)
      : registry_(registry), port_(port), saved_(saved), savedTimes_(savedTimes) {
    DWORD status = 0;
    modemLines_ = GetCommModemStatus(port_, &status) != FALSE;
    lineEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    transferEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    registry_.Watch(lineEvent_);
    ArmLineEvents();
  }
  ~ComLine() override {
    registry_.Unwatch(lineEvent_);
    SetCommMask(port_, 0);  // ends the waiting WaitCommEvent
    CancelIoEx(port_, nullptr);
    CloseHandle(port_);
    CloseHandle(lineEvent_);
    CloseHandle(transferEvent_);
  }
  ComLine(const ComLine&) = delete;
  ComLine& operator=(const ComLine&) = delete;

  bool CarrierLost() override {
    if (lost_ || !DueForLook()) return lost_;
    // A port that no longer answers (unplugged) has lost its caller too. A
    // port without modem lines (a virtual one) has no DCD: there a failed
    // read or write is the carrier loss.
    DWORD status = 0;
    if (modemLines_ && (!GetCommModemStatus(port_, &status) || (status & MS_RLSD_ON) == 0)) {
      MarkLost();
    }
    return lost_;
  }

  bool HasInput() override {
    if (next_ < kept_.size()) return true;
    if (lost_) return false;
    Receive();
    return next_ < kept_.size();
  }

  int ReadByte() override {
    if (!HasInput()) return -1;
    return static_cast<unsigned char>(kept_[next_++]);
  }

  bool Send(std::string_view bytes) override {
    double lastProgress = MonotonicSeconds();
    while (!bytes.empty()) {
      if (CarrierLost() || StopSignalled()) return false;
      if (MonotonicSeconds() - lastProgress >= kStalledSendSeconds) {
        MarkLost();
        return false;
      }
      const DWORD length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kWriteChunk));
      const DWORD written = Write(bytes.data(), length);
      if (written > 0) {
        bytes.remove_prefix(written);
        lastProgress = MonotonicSeconds();
      }
    }
    return true;
  }

  void Purge() override {
    kept_.clear();
    next_ = 0;
    PurgeComm(port_, PURGE_RXCLEAR);
  }

  void Restore() override {
    SetCommState(port_, &saved_);
    SetCommTimeouts(port_, &savedTimes_);
  }

 private:
  // Starts the overlapped wait for a received byte or a change of DCD, whose
  // event the waiter sleeps on; a wait already running is left to finish.
  void ArmLineEvents() {
    if (waiting_) {
      DWORD ignored = 0;
      if (!GetOverlappedResult(port_, &lineWait_, &ignored, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return;
      }
      waiting_ = false;
    }
    lineWait_ = OVERLAPPED{};
    lineWait_.hEvent = lineEvent_;
    ResetEvent(lineEvent_);
    if (WaitCommEvent(port_, &mask_, &lineWait_) || GetLastError() == ERROR_IO_PENDING) {
      waiting_ = true;
    } else {
      SetEvent(lineEvent_);  // the port failed: the next look finds out why
    }
  }

  // Reads what the port holds now (the timeouts make a read return at once).
  void Receive() {
    char chunk[kReadChunk];
    OVERLAPPED read{};
    read.hEvent = transferEvent_;
    ResetEvent(transferEvent_);
    DWORD got = 0;
    if (!ReadFile(port_, chunk, sizeof chunk, nullptr, &read)) {
      if (GetLastError() != ERROR_IO_PENDING) {
        MarkLost();
        return;
      }
    }
    if (!GetOverlappedResult(port_, &read, &got, TRUE)) {
      MarkLost();
      return;
    }
    if (got > 0) {
      kept_.erase(0, next_);
      next_ = 0;
      kept_.append(chunk, got);
    }
    ArmLineEvents();
  }

  // One overlapped write, waited for at most a second; the bytes it took.
  DWORD Write(const char* bytes, DWORD length) {
    OVERLAPPED write{};
    write.hEvent = transferEvent_;
    ResetEvent(transferEvent_);
    DWORD written = 0;
    if (WriteFile(port_, bytes, length, nullptr, &write) || GetLastError() == ERROR_IO_PENDING) {
      if (WaitForSingleObject(transferEvent_, kWriteWaitMs) != WAIT_OBJECT_0) {
        CancelIoEx(port_, &write);
      }
      if (GetOverlappedResult(port_, &write, &written, TRUE)) return written;
      if (GetLastError() == ERROR_OPERATION_ABORTED) return written;
    }
    MarkLost();  // the port failed
    return 0;
  }

  // The carrier is gone for good; the line event stays set, so that every
  // wait returns at once and the door's loop finds out.
  void MarkLost() {
    lost_ = true;
    SetEvent(lineEvent_);
  }

  bool DueForLook() {
    const double now = MonotonicSeconds();
    if (lastLook_ >= 0 && now - lastLook_ < kLookInterval) return false;
    lastLook_ = now;
    return true;
  }

  HandleRegistry& registry_;
  HANDLE port_;
  DCB saved_;
  COMMTIMEOUTS savedTimes_;
  HANDLE lineEvent_ = nullptr;
  HANDLE transferEvent_ = nullptr;
  OVERLAPPED lineWait_{};
  DWORD mask_ = 0;
  bool waiting_ = false;
  bool modemLines_ = false;
  std::string kept_;
  std::size_t next_ = 0;
  bool lost_ = false;
  double lastLook_ = -1;
};

}  // namespace

std::unique_ptr<SerialLine> OpenComLine(HandleRegistry& registry, int port,
                                        const LineSettings& settings, std::string& error) {
  const std::string name = "COM" + std::to_string(port);
  const std::wstring path = L"\\\\.\\COM" + std::to_wstring(port);
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = name + ": " + SystemMessage(GetLastError());
    return nullptr;
  }
  DCB saved{};
  saved.DCBlength = sizeof saved;
  COMMTIMEOUTS savedTimes{};
  // Reads return at once with what has arrived; writes are bounded by Send.
  COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 0, 0};
  bool ready = GetCommState(handle, &saved) && GetCommTimeouts(handle, &savedTimes);
  if (ready) {
    DCB wanted = WithSettings(saved, settings);
    ready = SetCommState(handle, &wanted) && SetCommTimeouts(handle, &immediate) &&
            SetCommMask(handle, EV_RXCHAR | EV_RLSD | EV_ERR);
  }
  if (!ready) {
    error = name + ": " + SystemMessage(GetLastError());
    CloseHandle(handle);
    return nullptr;
  }
  EscapeCommFunction(handle, SETDTR);
  EscapeCommFunction(handle, SETRTS);
  return std::make_unique<ComLine>(registry, handle, saved, savedTimes);
}

}  // namespace platform::windows
