// SPDX-License-Identifier: MIT
#include "platform/windows/windows_socket_line.h"

// clang-format off: winsock2.h must come before windows.h.
#include <windows.h>
#include <winsock2.h>
// clang-format on

#include <algorithm>
#include <string>

#include "platform/telnet.h"
#include "platform/windows/console_control.h"
#include "platform/windows/windows_clock.h"

namespace platform::windows {

namespace {

constexpr int kReadChunk = 4096;
// Received and not yet read bytes beyond this stay in the system's buffer.
constexpr std::size_t kMostKept = 64 * 1024;
constexpr int kWriteChunk = 4096;
// More than a whole screen: what is queued beyond this goes out at once.
constexpr std::size_t kQueueLimit = 16 * 1024;
// How long a full socket is waited on before the carrier and the stop are
// looked at again.
constexpr DWORD kWritableWaitMs = 1000;
constexpr double kLookInterval = 0.001;  // seconds between two looks at the line
// A caller who takes no byte for this long is gone, as one who types nothing
// for this long is: otherwise a caller who stops reading holds the node.
constexpr double kStalledSendSeconds = 120;
// How long a caller may still take what was sent once a stop is asked for.
constexpr double kStopGraceSeconds = 0.5;

bool Gone(int error) {
  return error != WSAEWOULDBLOCK && error != WSAEINTR && error != WSAEINPROGRESS;
}

class SocketLine : public SerialLine, private QueuedOutput {
 public:
  SocketLine(HandleRegistry& registry, SOCKET inherited, SOCKET own, WSAEVENT event)
      : registry_(registry), inherited_(inherited), own_(own), event_(event) {
    // The socket has room from the start, which sets the event at once;
    // taken here, the event means something new from now on.
    WSANETWORKEVENTS ignored{};
    WSAEnumNetworkEvents(own_, event_, &ignored);
    registry_.Watch(event_);
    registry_.HoldOutput(*this);
  }
  ~SocketLine() override {
    Flush();
    registry_.DropOutput(*this);
    registry_.Unwatch(event_);
    WSAEventSelect(own_, event_, 0);
    closesocket(own_);
    // The inherited handle is the program's too; under Wine this close
    // fails, and the process's end closes it.
    if (inherited_ != own_) closesocket(inherited_);
    WSACloseEvent(event_);
  }
  SocketLine(const SocketLine&) = delete;
  SocketLine& operator=(const SocketLine&) = delete;

  bool CarrierLost() override {
    if (lost_ || !DueForLook()) return lost_;
    Receive();
    return lost_ && next_ >= data_.size();
  }

  bool HasInput() override {
    if (next_ < data_.size()) return true;
    if (!lost_) Receive();
    return next_ < data_.size();
  }

  int ReadByte() override {
    if (!HasInput()) return -1;
    return static_cast<unsigned char>(data_[next_++]);
  }

  // Queues the bytes, telnet-escaped; false once the carrier is known lost.
  bool Send(std::string_view bytes) override {
    if (lost_) return false;
    queued_ += TelnetEncode(bytes);
    if (queued_.size() >= kQueueLimit) return Flush();
    return true;
  }

  // Sends what is queued, sleeping while the socket is full; stops (false,
  // the rest dropped) when the carrier is lost or the caller takes no byte
  // for the stalled-send limit. After a stop is asked for it sends on for
  // half a second at most, so that what was sent before the stop still
  // reaches a caller who reads. Once bytes were dropped so (by this flush or
  // by one a read made first) every later flush is false too: the caller
  // never got all that was sent.
  bool Flush() override {
    std::string_view rest = queued_;
    double lastProgress = MonotonicSeconds();
    while (!rest.empty()) {
      if (lost_ || (StopSignalled() && StopGraceLeft() <= 0)) {
        queued_.clear();
        dropped_ = true;
        return false;
      }
      if (MonotonicSeconds() - lastProgress >= kStalledSendSeconds) {
        MarkLost();
        continue;
      }
      const int length = static_cast<int>(std::min<std::size_t>(rest.size(), kWriteChunk));
      const int sent = send(own_, rest.data(), length, 0);
      if (sent > 0) {
        rest.remove_prefix(static_cast<std::size_t>(sent));
        lastProgress = MonotonicSeconds();
      } else if (sent == SOCKET_ERROR && Gone(WSAGetLastError())) {
        MarkLost();
      } else {
        WaitWritable();
      }
    }
    queued_.clear();
    // Sent, or about to wait (for input, or for another program's lock): the
    // next carrier test looks again, however soon it comes.
    lastLook_ = -1;
    return !dropped_;
  }

  // Drops what was received and what the socket holds at this moment, and no
  // more: a caller who never stops sending must not keep the door here, and
  // a stop is seen between two reads. The bytes go through the telnet
  // decoder, which keeps its place in a command.
  void Purge() override {
    if (!queued_.empty()) Flush();
    u_long waiting = 0;
    if (ioctlsocket(own_, FIONREAD, &waiting) != 0) waiting = kReadChunk;
    std::string dropped;
    char chunk[kReadChunk];
    while (!lost_ && waiting > 0 && !StopSignalled()) {
      const int count = recv(own_, chunk, static_cast<int>(std::min<u_long>(waiting, kReadChunk)), 0);
      if (count > 0) {
        decoder_.Feed(std::string_view(chunk, static_cast<std::size_t>(count)), dropped);
        dropped.clear();
        waiting -= static_cast<u_long>(count);
      } else if (count == 0 || Gone(WSAGetLastError())) {
        MarkLost();
      } else {
        break;
      }
    }
    data_.clear();
    next_ = 0;
  }

  void Restore() override { Flush(); }

 private:
  // Reads what the socket has now into the kept data, through the telnet
  // decoder; true when bytes came. A closed connection or an error marks the
  // carrier lost (the bytes before it are still read).
  bool Receive() {
    // What is queued goes out first: a caller who keeps typing never lets
    // the door wait, and must still see the echo of what was read before.
    if (!queued_.empty()) Flush();
    // Clears the event; the next recv arms the socket's read notice again,
    // so data that is left signals the event anew.
    WSANETWORKEVENTS events{};
    WSAEnumNetworkEvents(own_, event_, &events);
    bool got = false;
    char chunk[kReadChunk];
    while (!lost_ && data_.size() - next_ < kMostKept) {
      const int count = recv(own_, chunk, sizeof chunk, 0);
      if (count > 0) {
        data_.erase(0, next_);
        next_ = 0;
        const std::size_t before = data_.size();
        decoder_.Feed(std::string_view(chunk, static_cast<std::size_t>(count)), data_);
        got = got || data_.size() > before;
      } else if (count == 0 || Gone(WSAGetLastError())) {
        MarkLost();
      } else {
        break;
      }
    }
    return got;
  }

  // Sleeps until the socket has room, closes, a stop is asked for, or a
  // second passes; once a stop was asked for, only for what is left of the
  // grace, on the socket alone (the stop's event stays set).
  void WaitWritable() {
    HANDLE handles[2] = {event_, StopEvent()};
    if (StopSignalled()) {
      WaitForSingleObject(event_, static_cast<DWORD>(std::max(StopGraceLeft(), 0.0) * 1000) + 1);
    } else {
      WaitForMultipleObjects(handles[1] ? 2 : 1, handles, FALSE, kWritableWaitMs);
    }
    WSANETWORKEVENTS events{};
    WSAEnumNetworkEvents(own_, event_, &events);
    // Data that came meanwhile is read at the next look: the notice was
    // taken here, so the waiter would not see it.
    if (events.lNetworkEvents & (FD_READ | FD_CLOSE)) WSASetEvent(event_);
  }

  // The carrier is gone for good; the event stays set, so that every wait
  // returns at once and the door's loop finds out, as a hung-up descriptor
  // keeps poll() from sleeping.
  void MarkLost() {
    lost_ = true;
    WSASetEvent(event_);
  }

  // Seconds left of the grace after a stop, counted from the first time the
  // line saw it.
  double StopGraceLeft() {
    const double now = MonotonicSeconds();
    if (stopSeenAt_ < 0) stopSeenAt_ = now;
    return stopSeenAt_ + kStopGraceSeconds - now;
  }

  bool DueForLook() {
    const double now = MonotonicSeconds();
    if (lastLook_ >= 0 && now - lastLook_ < kLookInterval) return false;
    lastLook_ = now;
    return true;
  }

  void SendQueued() override { Flush(); }

  HandleRegistry& registry_;
  SOCKET inherited_;
  SOCKET own_;
  WSAEVENT event_;
  TelnetDecoder decoder_;
  std::string data_;    // decoded and not yet read, from `next_` on
  std::string queued_;  // sent by the program, telnet-escaped, not yet on the socket
  bool dropped_ = false;  // some of it was dropped, never sent
  std::size_t next_ = 0;
  bool lost_ = false;
  double lastLook_ = -1;
  double stopSeenAt_ = -1;  // monotonic seconds when a flush first saw the stop
};

// A socket of this process's own for `inherited`: a duplicate when the
// system makes one, else the handle itself.
SOCKET OwnSocket(SOCKET inherited) {
  WSAPROTOCOL_INFOW info{};
  if (WSADuplicateSocketW(inherited, GetCurrentProcessId(), &info) != 0) return inherited;
  const SOCKET own = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info,
                                0, WSA_FLAG_OVERLAPPED);
  return own == INVALID_SOCKET ? inherited : own;
}

}  // namespace

bool StartSockets() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::unique_ptr<SerialLine> OpenSocketLine(HandleRegistry& registry, std::int64_t handle) {
  if (handle <= 0 || !StartSockets()) return nullptr;
  const SOCKET inherited = static_cast<SOCKET>(handle);
  const SOCKET own = OwnSocket(inherited);
  WSAEVENT event = WSACreateEvent();
  if (event == WSA_INVALID_EVENT) return nullptr;
  // Also makes the socket non-blocking; a handle that is no socket fails here.
  if (WSAEventSelect(own, event, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    WSACloseEvent(event);
    if (own != inherited) closesocket(own);
    return nullptr;
  }
  return std::make_unique<SocketLine>(registry, inherited, own, event);
}

}  // namespace platform::windows
