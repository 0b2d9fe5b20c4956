// SPDX-License-Identifier: MIT
#include "platform/posix/posix_line_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "platform/posix/posix_line_io.h"
#include "platform/posix/signals.h"
#include "platform/telnet.h"

namespace platform::posix {

namespace {

#ifdef POLLRDHUP
// Runs a caller's line over a connected stream socket. Bytes received go through the telnet
// decoder into the base's buffer; bytes to send are telnet-encoded before the base queues them.
// The descriptor is checked once, and the line built on it closes it at the end.
constexpr short kPeerClosed = POLLRDHUP;
#else
constexpr short kPeerClosed = 0;
#endif

bool IsStreamSocket(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

class SocketLine : public DescriptorLine {
 public:
  SocketLine(PollRegistry& registry, int fd) : DescriptorLine(registry, fd, fd), fd_(fd) {
    AlsoHangUpOn(kPeerClosed);
    LetWaiterRead();
    ReadSideIsTerminal(false);
  }
  // What is queued goes out, then only the door's descriptor goes; the BBS
  // keeps the connection.
  ~SocketLine() override {
    // Flushed here because the base's destructor could no longer reach this class's WriteSome.
    Flush();
    close(fd_);
  }

  bool CarrierLost() override {
    // A signalled hang-up becomes the lasting mark, so HungUp answers without looking at the
    // socket.
    if (HangUpSignalled()) MarkLost();
    return HungUp();
  }
  bool Send(std::string_view bytes) override { return DescriptorLine::Send(TelnetEncode(bytes)); }
  // The BBS set the socket up and gets it back as it was, with everything
  // the door sent.
  void Restore() override { Flush(); }

 protected:
  ssize_t ReadSome(char* bytes, std::size_t size) override {
    return recv(fd_, bytes, size, MSG_DONTWAIT);
  }
  ssize_t WriteSome(const char* bytes, std::size_t size) override {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE, which by
    // default ends the process.
    return send(fd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  bool WritesNeverBlock() const override { return true; }
  void Received(std::string_view bytes, std::string& buffer) override {
    telnet_.Feed(bytes, buffer);
  }

 private:
  int fd_;
  TelnetDecoder telnet_;
};

}  // namespace

std::unique_ptr<SerialLine> OpenSocketLine(PollRegistry& registry, std::int64_t handle) {
  // Checked before narrowing: 4294967296 would otherwise become descriptor 0.
  if (handle < 0 || handle > std::numeric_limits<int>::max()) return nullptr;
  const int fd = static_cast<int>(handle);
  if (!IsStreamSocket(fd)) return nullptr;
  return std::make_unique<SocketLine>(registry, fd);
}

}  // namespace platform::posix
