// The demo BBS under a caller who sends without end and never reads: what it
// holds for that caller stays bounded, and the other nodes keep working.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/bbs/bbs_harness.h"

namespace {

using bbstest::BbsProcess;
using bbstest::TelnetCaller;

// The resident memory of a process, in KiB; -1 when it cannot be read.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  fcntl(fd, F_SETFL, O_NONBLOCK);
  return fd;
}

// Sends up to `total` bytes of empty Enters (each answered with a new prompt,
// 13 bytes for 1) without reading a byte. Stops early once the BBS has taken
// nothing for a second: it has stopped reading this caller. The bytes sent.
std::size_t Flood(int fd, std::size_t total) {
  const std::string chunk(64 * 1024, '\r');
  std::size_t sent = 0;
  while (sent < total) {
    pollfd writable{fd, POLLOUT, 0};
    if (poll(&writable, 1, 1000) <= 0) break;
    const ssize_t n = send(fd, chunk.data(), std::min(chunk.size(), total - sent), MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN) break;
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  return sent;
}

TEST(DemoBbs, ACallerWhoNeverReadsCostsAFixedAmountAndTheNextCallerIsServed) {
  BbsProcess bbs({"--nodes", "2"});
  ASSERT_NE(bbs.Port(), 0) << bbs.Log();
  const long before = ResidentKiB(bbs.Pid());
  ASSERT_GT(before, 0);
  const int flooder = Connect(bbs.Port());
  ASSERT_GE(flooder, 0);
  const std::size_t sent = Flood(flooder, 10 * 1024 * 1024);
  const long after = ResidentKiB(bbs.Pid());
  // Its queues hold well under a megabyte; 8 MiB leaves room for the allocator.
  EXPECT_LT(after - before, 8 * 1024) << sent << " bytes sent";
  {
    TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(caller.WaitFor("node 2 of 2")) << caller.Screen();
    ASSERT_TRUE(caller.WaitFor("Your name: ")) << caller.Screen();
    caller.Type("Dora\r");
    ASSERT_TRUE(caller.WaitFor("Enter Your Choice: ")) << caller.Screen();
    caller.Type("q");
    EXPECT_TRUE(caller.WaitForClose()) << caller.Screen();
  }
  EXPECT_TRUE(bbs.WaitForLog("visit of Dora ended (door exit 0)")) << bbs.Log();
  EXPECT_LT(ResidentKiB(bbs.Pid()) - before, 8 * 1024);
  close(flooder);
}

}  // namespace
