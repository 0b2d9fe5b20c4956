// SPDX-License-Identifier: MIT
// The caller's socket as the door's line: only open stream sockets are taken,
// telnet is read through and FFh doubled, the carrier's ways of going, and
// the BBS's copy of the connection surviving the door.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_line_io.h"
#include "platform/posix/posix_line_socket.h"
#include "tests/fixtures/flooder.h"
#include "tests/platform/posix/pty_pair.h"

namespace {

using namespace std::string_literals;
using platform::posix::OpenSocketLine;
using platform::posix::PollRegistry;
using serial_test::LostWithinASecond;
using serial_test::PtyPair;

// A TCP connection on 127.0.0.1: `door` is the accepted end the BBS hands
// on, `caller` the client's end.
struct TcpPair {
  int door = -1;
  int caller = -1;

  TcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      }
    }
    close(listener);
  }
  ~TcpPair() {
    CloseCaller();
    if (door >= 0) close(door);
  }
  TcpPair(const TcpPair&) = delete;
  TcpPair& operator=(const TcpPair&) = delete;

  void CloseCaller() {
    if (caller >= 0) close(caller);
    caller = -1;
  }
  void Send(const std::string& bytes) const {
    if (send(caller, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return;
  }
  // What reached the caller, until `count` bytes or a second of nothing.
  std::string Received(std::size_t count) const {
    std::string bytes;
    char chunk[256];
    while (bytes.size() < count && PtyPair::WaitReadable(caller)) {
      const ssize_t got = recv(caller, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }
};

// The data the line gives, waiting on the socket until `count` bytes came.
std::string ReadData(platform::SerialLine& line, int fd, std::size_t count) {
  std::string bytes;
  while (bytes.size() < count && (line.HasInput() || PtyPair::WaitReadable(fd))) {
    while (line.HasInput()) bytes.push_back(static_cast<char>(line.ReadByte()));
  }
  return bytes;
}

TEST(SocketLine, OnlyAnOpenStreamSocketIsTaken) {
  PollRegistry registry;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  char fileName[] = "/tmp/natter-socket-line-XXXXXX";
  const int file = mkstemp(fileName);
  ASSERT_GE(file, 0);
  unlink(fileName);
  const int closed = dup(file);
  close(closed);
  const int datagram = socket(AF_INET, SOCK_DGRAM, 0);
  PtyPair pty;
  for (long long handle : {-1LL, static_cast<long long>(closed), static_cast<long long>(file),
                           static_cast<long long>(pipeFds[0]), static_cast<long long>(pty.slave()),
                           static_cast<long long>(datagram), 1LL << 40}) {
    SCOPED_TRACE(handle);
    EXPECT_FALSE(OpenSocketLine(registry, handle));
  }
  EXPECT_TRUE(registry.Descriptors().empty());
  close(datagram);
  close(file);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(SocketLine, ReadsThroughTelnetAndDoublesFFh) {
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  PollRegistry registry;
  auto line = OpenSocketLine(registry, tcp.door);
  ASSERT_TRUE(line);
  tcp.door = -1;  // the line owns it now
  const int fd = registry.Descriptors().at(0);
  // Negotiation alone is no input.
  tcp.Send("\xFF\xFB\x18\xFF\xFA\x18");
  ASSERT_TRUE(PtyPair::WaitReadable(fd));
  EXPECT_FALSE(line->HasInput());
  tcp.Send(
      "\x00VT100\xFF\xF0"
      "a\xFF\xFF"
      "b\r"s);
  tcp.Send("\0c\r\n"s);
  EXPECT_EQ(ReadData(*line, fd, 6),
            "a\xFF"
            "b\rc\r");
  EXPECT_FALSE(line->CarrierLost());

  EXPECT_TRUE(line->Send("x\xFFy\xFF"));
  EXPECT_TRUE(line->Flush());
  EXPECT_EQ(tcp.Received(6), "x\xFF\xFFy\xFF\xFF");
}

TEST(SocketLine, PurgeDropsDataAndCommandsAlike) {
  TcpPair tcp;
  PollRegistry registry;
  auto line = OpenSocketLine(registry, tcp.door);
  ASSERT_TRUE(line);
  tcp.door = -1;
  const int fd = registry.Descriptors().at(0);
  tcp.Send("typed ahead\xFF\xFB");
  ASSERT_TRUE(PtyPair::WaitReadable(fd));
  line->Purge();
  EXPECT_FALSE(line->HasInput());
  // The option byte that ended the purged read is still skipped.
  tcp.Send("\x01z");
  EXPECT_EQ(ReadData(*line, fd, 1), "z");
}

TEST(SocketLine, PurgeEndsWhileTheCallerFloods) {
  TcpPair tcp;
  PollRegistry registry;
  auto line = OpenSocketLine(registry, tcp.door);
  ASSERT_TRUE(line);
  tcp.door = -1;
  const int fd = registry.Descriptors().at(0);
  fixtures::Flooder flood(tcp.caller);
  ASSERT_TRUE(PtyPair::WaitReadable(fd));
  line->Purge();
  EXPECT_TRUE(flood.Running()) << "the purge returned only once the flood had stopped";
  EXPECT_FALSE(line->CarrierLost());
}

// In a program that sleeps in the waiter the carrier is asked before every
// byte shown, and the line is looked at again only after a write or a wait.
// A caller who left while a screen was queued is found once it is sent, even
// though the send itself went through.
TEST(SocketLine, WithAWaiterACallerGoneIsFoundAfterTheNextWrite) {
  TcpPair tcp;
  PollRegistry registry;
  registry.AttachWaiter();
  auto line = OpenSocketLine(registry, tcp.door);
  ASSERT_FALSE(line->CarrierLost());
  EXPECT_TRUE(line->Send("a screen, queued"));
  tcp.CloseCaller();
  pollfd gone{tcp.door, POLLIN, 0};
  ASSERT_EQ(poll(&gone, 1, 1000), 1);  // the caller's close has arrived
  EXPECT_TRUE(line->Flush());
  EXPECT_TRUE(LostWithinASecond(*line));
}

TEST(SocketLine, CarrierGoesWithTheCaller) {
  {
    SCOPED_TRACE("a close: bytes sent first are still read");
    TcpPair tcp;
    PollRegistry registry;
    auto line = OpenSocketLine(registry, tcp.door);
    tcp.door = -1;
    tcp.Send("bye");
    tcp.CloseCaller();
    EXPECT_TRUE(LostWithinASecond(*line));
    std::string rest;
    while (line->HasInput()) rest.push_back(static_cast<char>(line->ReadByte()));
    EXPECT_EQ(rest, "bye");
    EXPECT_FALSE(line->Send("more"));
  }
  {
    SCOPED_TRACE("a reset");
    TcpPair tcp;
    PollRegistry registry;
    auto line = OpenSocketLine(registry, tcp.door);
    tcp.door = -1;
    linger abort{1, 0};
    setsockopt(tcp.caller, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    tcp.CloseCaller();
    EXPECT_TRUE(LostWithinASecond(*line));
  }
  {
    SCOPED_TRACE("a send after the caller left");
    TcpPair tcp;
    PollRegistry registry;
    auto line = OpenSocketLine(registry, tcp.door);
    tcp.door = -1;
    tcp.CloseCaller();
    // EPIPE, not SIGPIPE: the test process would end on the signal.
    const std::string screen(4096, 'x');
    for (int i = 0; i < 100 && line->Send(screen); ++i) {
    }
    EXPECT_TRUE(line->CarrierLost());
  }
}

TEST(SocketLine, ACallerWhoStopsReadingIsGoneAfterTheStalledSendLimit) {
  TcpPair tcp;
  PollRegistry registry;
  auto line = OpenSocketLine(registry, tcp.door);
  ASSERT_TRUE(line);
  tcp.door = -1;
  static_cast<platform::posix::DescriptorLine&>(*line).SetStalledSendLimit(0.2);
  // The caller reads nothing: both sides' buffers fill, then nothing moves.
  const std::string screen(1 << 20, 'x');
  bool sent = true;
  for (int i = 0; i < 64 && sent; ++i) sent = line->Send(screen) && line->Flush();
  EXPECT_FALSE(sent);
  EXPECT_TRUE(line->CarrierLost());
}

TEST(SocketLine, TheBbsKeepsItsCopyOfTheConnection) {
  TcpPair tcp;
  const int bbsCopy = dup(tcp.door);
  PollRegistry registry;
  auto line = OpenSocketLine(registry, tcp.door);
  tcp.door = -1;
  const int flags = fcntl(bbsCopy, F_GETFL);
  line->Send("door");
  line.reset();
  // The door's descriptor is closed, the connection is not shut down, and
  // the socket's shared flags are as the BBS left them.
  EXPECT_TRUE(registry.Descriptors().empty());
  EXPECT_EQ(fcntl(bbsCopy, F_GETFL), flags);
  ASSERT_EQ(send(bbsCopy, "bbs", 3, MSG_NOSIGNAL), 3);
  EXPECT_EQ(tcp.Received(7), "doorbbs");
  tcp.Send("ok");
  char reply[2];
  ASSERT_TRUE(PtyPair::WaitReadable(bbsCopy));
  EXPECT_EQ(recv(bbsCopy, reply, 2, 0), 2);
  close(bbsCopy);
}

}  // namespace
