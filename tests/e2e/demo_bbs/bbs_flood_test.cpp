// SPDX-License-Identifier: MIT
// The demo BBS under a caller who sends without end and never reads: what it
// holds for that caller stays bounded, and the other nodes keep working.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/e2e/demo_bbs/bbs_harness.h"

namespace {

using bbstest::BbsProcess;
using bbstest::TelnetCaller;

// What a flood may add to the BBS's resident memory. Its queues for a caller
// hold well under a megabyte; the rest is room for the allocator, and for a
// sanitizer's quarantine of freed memory. Without a cap a flood of 10 MB
// adds some 90 MB.
constexpr long kMostGrowthKiB = 32 * 1024;

// The resident memory of a process, in KiB; -1 when it cannot be read.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A caller whose own receive buffer is small, so that what the BBS sends it
// and it never reads piles up at the BBS rather than in the kernel.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  fcntl(fd, F_SETFL, O_NONBLOCK);
  return fd;
}

// Reads what the BBS sends until it holds `text`; false at the deadline.
bool ReadUntil(int fd, std::string_view text) {
  std::string seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bbstest::kWaitMs);
  while (seen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) return false;
  }
  return true;
}

// Sends `unit` over and over, up to `total` bytes, without reading a byte.
// Stops early once the BBS has taken nothing for a second: it has stopped
// reading this caller. The bytes sent.
std::size_t Flood(int fd, std::size_t total, std::string_view unit) {
  std::string chunk;
  while (chunk.size() < 64 * 1024) chunk += unit;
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
  // Empty Enters at the name prompt: each is answered with a new prompt, 13
  // bytes for 1.
  const std::size_t sent = Flood(flooder, 10 * 1024 * 1024, "\r");
  const long after = ResidentKiB(bbs.Pid());
  EXPECT_LT(after - before, kMostGrowthKiB) << sent << " bytes sent";
  {
    TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(caller.WaitFor("node 2 of 2")) << caller.Screen();
    ASSERT_TRUE(caller.WaitFor("Your name: ")) << caller.Screen();
    caller.Type("Dora\r");
    ASSERT_TRUE(caller.WaitFor("Enter Your Choice: ")) << caller.Screen();
    caller.Type("q");
    ASSERT_TRUE(caller.WaitFor("Your choice: ")) << caller.Screen();
    caller.Type("G");
    EXPECT_TRUE(caller.WaitForClose()) << caller.Screen();
  }
  EXPECT_TRUE(bbs.WaitForLog("visit of Dora ended (door exit 0)")) << bbs.Log();
  EXPECT_LT(ResidentKiB(bbs.Pid()) - before, kMostGrowthKiB);
  close(flooder);
}

// In the door the keys go to the door, but the telnet answers stay with the
// BBS: a caller who asks for an option over and over, never reading the
// refusals, must not grow them either.
TEST(DemoBbs, ACallerInTheDoorWhoNeverReadsTheRefusalsCostsAFixedAmount) {
  BbsProcess bbs({"--nodes", "1"});
  ASSERT_NE(bbs.Port(), 0) << bbs.Log();
  const int caller = Connect(bbs.Port());
  ASSERT_GE(caller, 0);
  ASSERT_TRUE(ReadUntil(caller, "Your name: "));
  ASSERT_EQ(send(caller, "Eve\r", 4, MSG_NOSIGNAL), 4);
  ASSERT_TRUE(ReadUntil(caller, "Enter Your Choice: "));
  const long before = ResidentKiB(bbs.Pid());
  const std::size_t sent = Flood(caller, 96 * 1024 * 1024, "\xFF\xFD\x05");  // DO STATUS
  EXPECT_LT(ResidentKiB(bbs.Pid()) - before, kMostGrowthKiB) << sent << " bytes sent";
  close(caller);
  EXPECT_TRUE(bbs.WaitForLog("visit of Eve ended, the caller hung up")) << bbs.Log();
}

}  // namespace
