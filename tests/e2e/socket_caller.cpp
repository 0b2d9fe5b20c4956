// SPDX-License-Identifier: MIT
#include "tests/e2e/socket_caller.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/e2e/cp437_utf8.h"

namespace e2e {

namespace {

// Receives what is waiting on the socket `fd` without blocking.
void ReceiveWaiting(int fd, std::string& into) {
  char buffer[4096];
  while (true) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // Zero means that the other side has closed, a negative result that nothing waits or the read
    // failed. Each ends the loop, and what was received before is kept.
    if (got <= 0) return;
    into.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

SocketCaller::SocketCaller(Charset charset) : charset_(charset) {
  // The BBS's listener on an ephemeral port; the caller connects, the BBS
  // accepts.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so bind lets the system choose one. getsockname then writes that port
  // into `address`, which the connect below needs.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::abort();
  }
  caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // One thread can play both sides: the connection completes in the listener's queue before
  // accept4 takes it out.
  if (connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  bbs_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (bbs_ < 0) std::abort();
}

SocketCaller::~SocketCaller() {
  // A child already waited for must not be killed, as its id may by then belong to another
  // process.
  if (child_ > 0 && !ended_) KillChild(child_);
  for (int fd : {caller_, bbs_, errorsFd_}) {
    if (fd >= 0) close(fd);
  }
}

void SocketCaller::Start(const std::string& directory, const std::vector<std::string>& command) {
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) std::abort();
  child_ = fork();
  if (child_ == 0) {
    // As a BBS starts a socket door: a session of its own, the caller's
    // socket inherited under its number, no terminal on standard I/O.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors[1], 2);
    // If a standard descriptor was closed at the start, open may have returned 0, 1 or 2, which
    // must then stay open.
    if (null > 2) close(null);
    // Clears close-on-exec in the child alone, so that the door keeps this socket. The caller's
    // end still closes at exec, so the door holds no copy that would outlive a hang-up.
    fcntl(bbs_, F_SETFD, 0);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // No PATH search is made: the first word must be a path, and a relative one counts from
    // `directory`.
    execv(args[0], args.data());
    _exit(127);
  }
  // With the parent's write end open, the pipe would never report its end.
  close(errors[1]);
  errorsFd_ = errors[0];
  fcntl(errorsFd_, F_SETFL, O_NONBLOCK);
}

void SocketCaller::Send(std::string_view bytes) {
  while (!bytes.empty() && caller_ >= 0) {
    const ssize_t put = send(caller_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      // The socket's buffer is full, or a signal came between. Reading the door's output here lets
      // a door that is itself blocked on writing go on and take more input.
      Pump(10);
    }
  }
}

void SocketCaller::Feed(std::string_view bytes) {
  wire_.append(bytes);
  std::string data;
  for (char byte : bytes) {
    const bool iac = byte == '\xFF';
    // Of a doubled FFh only the second is kept: 41 FF FF 42 gives 41 FF 42. The state is a member
    // because a pair may be split between two reads.
    if (!iac || afterIac_) data += byte;
    afterIac_ = iac && !afterIac_;
  }
  data_ += data;
  const std::string text = charset_ == Charset::Utf8 ? data : Cp437ToUtf8(data, Controls::Kept);
  emulator_.Write(text);
}

void SocketCaller::Pump(int milliseconds) {
  // poll ignores a negative descriptor, so after a hang-up only the door's standard error is
  // waited for.
  pollfd fds[2] = {{caller_, POLLIN, 0}, {errorsFd_, POLLIN, 0}};
  if (caller_ < 0) fds[0].fd = -1;
  poll(fds, 2, milliseconds);
  if (caller_ >= 0) {
    std::string bytes;
    ReceiveWaiting(caller_, bytes);
    if (!bytes.empty()) Feed(bytes);
  }
  if (errorsFd_ >= 0) ReadWaiting(errorsFd_, errors_);
}

bool SocketCaller::WaitFor(const std::function<bool(const ScreenGrid&)>& ready, double seconds) {
  return PumpUntil([&] { return ready(Screen()); }, seconds, [this](int ms) { Pump(ms); });
}

bool SocketCaller::WaitForText(const std::string& text, double seconds) {
  return WaitFor([&text](const ScreenGrid& s) { return s.FindRow(text) != 0; }, seconds);
}

bool SocketCaller::WaitForData(std::string_view bytes, double seconds) {
  // All data since the start is searched, so bytes that came before the call count too.
  return PumpUntil([&] { return data_.find(bytes) != std::string::npos; }, seconds,
                   [this](int ms) { Pump(ms); });
}

ScreenGrid SocketCaller::Screen() const {
  return emulator_.Screen();
}

void SocketCaller::HangUp(bool reset) {
  if (caller_ < 0) return;
  if (reset) {
    // Lingering for zero seconds makes close send a reset and drop unsent data.
    linger abort{1, 0};
    setsockopt(caller_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  close(caller_);
  caller_ = -1;
}

ExitStatus SocketCaller::WaitForExit(double seconds) {
  // Output is read during the wait, or a door with much to write could block and never end.
  const ExitStatus status = WaitForChildPumping(child_, seconds, [this](int ms) { Pump(ms); });
  ended_ = status.ended;
  return status;
}

bool SocketCaller::BbsStillReaches(std::string_view bytes, double seconds) {
  if (send(bbs_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    return false;
  }
  return WaitForData(bytes, seconds);
}

}  // namespace e2e
