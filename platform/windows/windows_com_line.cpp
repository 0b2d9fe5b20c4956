// SPDX-License-Identifier: MIT
#include "platform/windows/windows_com_line.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/console_control.h"
#include "platform/windows/windows_clock.h"

namespace platform::windows {

namespace {

constexpr DWORD kReadChunk = 512;
// How long one waiting read lasts when nothing arrives; it is then simply
// started again.
constexpr DWORD kReadWaitMs = 3'600'000;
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
  ComLine(HandleRegistry& registry, HANDLE port, const DCB& saved, const COMMTIMEOUTS& savedTimes,
          DWORD savedMask)
      : registry_(registry),
        port_(port),
        saved_(saved),
        savedTimes_(savedTimes),
        savedMask_(savedMask) {
    DWORD status = 0;
    modemLines_ = GetCommModemStatus(port_, &status) != FALSE;
    lineEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    readEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    transferEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    registry_.Watch(lineEvent_);
    registry_.Watch(readEvent_);
    ArmLineEvents();
    Receive();
  }
  ~ComLine() override {
    registry_.Unwatch(lineEvent_);
    registry_.Unwatch(readEvent_);
    SetCommMask(port_, savedMask_);  // ends the waiting WaitCommEvent
    CancelIoEx(port_, nullptr);
    // The waiting read owns its buffer until it is known to be over.
    DWORD ignored = 0;
    if (reading_) GetOverlappedResult(port_, &read_, &ignored, TRUE);
    CloseHandle(port_);
    CloseHandle(lineEvent_);
    CloseHandle(readEvent_);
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
    if (!lost_) Collect();
    kept_.clear();
    next_ = 0;
    PurgeComm(port_, PURGE_RXCLEAR);
  }

  void Restore() override {
    SetCommState(port_, &saved_);
    SetCommTimeouts(port_, &savedTimes_);
  }

 private:
  // Starts the overlapped wait for a change of DCD or a line error, whose
  // event the waiter sleeps on; a wait already running is left to finish.
  // (Received bytes wake it through the waiting read: a port that is no
  // serial device, such as Wine's on a pseudo-terminal, may never report
  // them as an event.)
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

  // Takes what the waiting read received, and keeps one read of one byte
  // waiting, whose event is what the waiter sleeps on for input: a read of
  // one byte ends when a byte arrives under every port's timeouts (Wine's
  // port on a pseudo-terminal waits for a whole buffer otherwise). Once it
  // has ended, the bytes the port holds beside it are read at once.
  void Receive() {
    for (int turn = 0; turn < 64 && !lost_; ++turn) {
      if (reading_ && !Collect()) break;  // still waiting
      if (lost_) break;
      COMSTAT status{};
      DWORD errors = 0;
      DWORD length = 1;
      if (turn > 0 && ClearCommError(port_, &errors, &status) && status.cbInQue > 0) {
        length = std::min<DWORD>(status.cbInQue, sizeof chunk_);
      }
      read_ = OVERLAPPED{};
      read_.hEvent = readEvent_;
      ResetEvent(readEvent_);
      if (!ReadFile(port_, chunk_, length, nullptr, &read_) && GetLastError() != ERROR_IO_PENDING) {
        MarkLost();
        break;
      }
      reading_ = true;
    }
    ArmLineEvents();
  }

  // Takes the waiting read's bytes when it is over; false while it waits.
  bool Collect() {
    if (!reading_) return true;
    DWORD got = 0;
    if (!GetOverlappedResult(port_, &read_, &got, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return false;
      reading_ = false;
      MarkLost();
      return true;
    }
    reading_ = false;
    if (got > 0) {
      kept_.erase(0, next_);
      next_ = 0;
      kept_.append(chunk_, got);
    }
    return true;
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
  DWORD savedMask_;
  HANDLE lineEvent_ = nullptr;
  HANDLE readEvent_ = nullptr;
  OVERLAPPED read_{};
  char chunk_[kReadChunk] = {};
  bool reading_ = false;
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

// True when `handle` was opened for overlapped input and output: one
// opened for synchronous use would hold every read, and so the door, until a
// byte arrives.
bool OpenedOverlapped(HANDLE handle) {
  using QueryFile = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);
  constexpr int kFileModeInformation = 16;
  constexpr ULONG kSynchronousIo = 0x10 | 0x20;  // FILE_SYNCHRONOUS_IO_ALERT, _NONALERT
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto query = ntdll ? reinterpret_cast<QueryFile>(reinterpret_cast<void*>(
                                 GetProcAddress(ntdll, "NtQueryInformationFile")))
                           : nullptr;
  if (!query) return false;
  struct {
    ULONG_PTR status[2];  // IO_STATUS_BLOCK
  } io{};
  ULONG mode = 0;
  return query(handle, &io, &mode, sizeof mode, kFileModeInformation) >= 0 &&
         (mode & kSynchronousIo) == 0;
}

// Sets a port up for the line: the read timeouts and the line events;
// `wanted`, when given, as its state. False with the system's error.
bool TakePort(HANDLE handle, const DCB* wanted, DCB& saved, COMMTIMEOUTS& savedTimes,
              DWORD& savedMask) {
  // A read returns as soon as anything has arrived or waits for the first
  // byte; writes are bounded by Send.
  COMMTIMEOUTS reads{MAXDWORD, MAXDWORD, kReadWaitMs, 0, 0};
  saved = DCB{};
  saved.DCBlength = sizeof saved;
  if (!GetCommState(handle, &saved) || !GetCommTimeouts(handle, &savedTimes) ||
      !GetCommMask(handle, &savedMask)) {
    return false;
  }
  if (wanted) {
    DCB state = *wanted;
    if (!SetCommState(handle, &state)) return false;
  }
  return SetCommTimeouts(handle, &reads) && SetCommMask(handle, EV_RLSD | EV_ERR);
}

}  // namespace

std::unique_ptr<SerialLine> OpenLentComLine(HandleRegistry& registry, std::int64_t handle) {
  HANDLE lent = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
  if (handle <= 0 || lent == INVALID_HANDLE_VALUE || GetFileType(lent) != FILE_TYPE_CHAR ||
      !OpenedOverlapped(lent)) {
    return nullptr;
  }
  DCB saved{};
  COMMTIMEOUTS savedTimes{};
  DWORD savedMask = 0;
  if (!TakePort(lent, nullptr, saved, savedTimes, savedMask)) return nullptr;
  return std::make_unique<ComLine>(registry, lent, saved, savedTimes, savedMask);
}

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
  COMMTIMEOUTS savedTimes{};
  DWORD savedMask = 0;
  DCB current{};
  current.DCBlength = sizeof current;
  DCB wanted{};
  if (GetCommState(handle, &current)) wanted = WithSettings(current, settings);
  if (wanted.DCBlength == 0 || !TakePort(handle, &wanted, saved, savedTimes, savedMask)) {
    error = name + ": " + SystemMessage(GetLastError());
    CloseHandle(handle);
    return nullptr;
  }
  EscapeCommFunction(handle, SETDTR);
  EscapeCommFunction(handle, SETRTS);
  return std::make_unique<ComLine>(registry, handle, saved, savedTimes, savedMask);
}

}  // namespace platform::windows
