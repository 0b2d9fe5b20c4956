// SPDX-License-Identifier: MIT
// The caller's line on Windows: the inherited socket with telnet on it, and
// the BBS's redirected standard handles, each with the waiter sleeping on it.
#include <gtest/gtest.h>

// clang-format off: winsock2.h must come before windows.h.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/windows/handle_registry.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_socket_line.h"
#include "platform/windows/windows_stdio_line.h"
#include "platform/windows/windows_waiter.h"

namespace {

using platform::SerialLine;
using namespace platform::windows;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kGenerous = 30;  // seconds: only a broken binding waits this long

double SecondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// A connected pair on loopback: the caller's end and the door's (as a BBS
// accepts the caller and lends the socket).
struct SocketPair {
  SOCKET caller = INVALID_SOCKET;
  SOCKET door = INVALID_SOCKET;
  SocketPair() {
    StartSockets();
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address);
    door = accept(listener, nullptr, nullptr);
    closesocket(listener);
  }
  ~SocketPair() {
    if (caller != INVALID_SOCKET) closesocket(caller);
  }
  void CallerSends(std::string_view bytes) const {
    send(caller, bytes.data(), static_cast<int>(bytes.size()), 0);
  }
  std::string CallerReceives(std::size_t count) const {
    std::string got;
    char chunk[256];
    while (got.size() < count) {
      const int n = recv(caller, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }
  void CallerHangsUp() {
    closesocket(caller);
    caller = INVALID_SOCKET;
  }
  // The caller's end is reset rather than closed: what the door sends after
  // it fails at once.
  void CallerResets() {
    const linger abort{1, 0};
    setsockopt(caller, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
    CallerHangsUp();
  }
  // Waits until what the caller's end did has reached the door's.
  bool DoorReadable() const {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(door, &readable);
    timeval limit{30, 0};
    return select(0, &readable, nullptr, nullptr, &limit) == 1;
  }
};

class WindowsLinesTest : public ::testing::Test {
 protected:
  // What the door's loops do: look, and sleep on the inputs between looks.
  std::string ReadUntil(SerialLine& line, std::size_t count) {
    std::string got;
    const auto start = Steady::now();
    while (got.size() < count && SecondsSince(start) < kGenerous) {
      while (line.HasInput()) got.push_back(static_cast<char>(line.ReadByte()));
      if (got.size() < count) waiter.WaitForInput(1);
    }
    return got;
  }
  bool WaitForCarrierLoss(SerialLine& line) {
    const auto start = Steady::now();
    while (!line.CarrierLost() && SecondsSince(start) < kGenerous) {
      while (line.HasInput()) line.ReadByte();
      waiter.WaitForInput(1);
    }
    return line.CarrierLost();
  }

  HandleRegistry registry;
  WindowsKeyboard keyboard;  // never started: no console input is watched
  WindowsWaiter waiter{registry, keyboard};
};

TEST_F(WindowsLinesTest, SocketReadsThroughTelnetAndDoublesFFhSent) {
  SocketPair pair;
  auto line = OpenSocketLine(registry, static_cast<std::int64_t>(pair.door));
  ASSERT_NE(line, nullptr);
  pair.CallerSends(
      std::string_view("ab\xff\xff"
                       "c\xff\xfd\x01\r\0d",
                       11));
  EXPECT_EQ(ReadUntil(*line, 6), std::string("ab\xff"
                                             "c\rd"));
  // What is sent waits in the line until the program next waits, and then
  // goes out in one piece.
  ASSERT_TRUE(line->Send("x\xff"));
  ASSERT_TRUE(line->Send("y"));
  waiter.WaitForInput(0);
  EXPECT_EQ(pair.CallerReceives(4), "x\xff\xffy");
}

TEST_F(WindowsLinesTest, TheWaiterSleepsUntilTheCallerTypes) {
  SocketPair pair;
  auto line = OpenSocketLine(registry, static_cast<std::int64_t>(pair.door));
  ASSERT_NE(line, nullptr);
  auto start = Steady::now();
  waiter.WaitForInput(0.2);
  EXPECT_GE(SecondsSince(start), 0.19);  // nothing came: the whole wait was slept
  std::thread typist([&] {
    std::this_thread::sleep_for(100ms);
    pair.CallerSends("k");
  });
  start = Steady::now();
  waiter.WaitForInput(kGenerous);
  typist.join();
  EXPECT_LT(SecondsSince(start), kGenerous - 1);
  EXPECT_TRUE(line->HasInput());
  EXPECT_EQ(line->ReadByte(), 'k');
}

TEST_F(WindowsLinesTest, ASocketHangUpIsCarrierLossAfterTheLastBytes) {
  SocketPair pair;
  auto line = OpenSocketLine(registry, static_cast<std::int64_t>(pair.door));
  ASSERT_NE(line, nullptr);
  pair.CallerSends("bye");
  pair.CallerHangsUp();
  EXPECT_EQ(ReadUntil(*line, 3), "bye");
  EXPECT_TRUE(WaitForCarrierLoss(*line));
  EXPECT_FALSE(line->Send("anyone?"));
  // Once the line knows, a wait no longer sleeps: the door's loop must come
  // round to see the loss, as a hung-up descriptor keeps poll() awake.
  const auto start = Steady::now();
  waiter.WaitForInput(kGenerous);
  EXPECT_LT(SecondsSince(start), kGenerous - 1);
}

TEST_F(WindowsLinesTest, AHangUpFoundWhileLookingForInputWakesTheNextWait) {
  SocketPair pair;
  auto line = OpenSocketLine(registry, static_cast<std::int64_t>(pair.door));
  ASSERT_NE(line, nullptr);
  pair.CallerHangsUp();
  // The end of the connection has reached the door's side.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(pair.door, &readable);
  timeval limit{static_cast<long>(kGenerous), 0};
  ASSERT_EQ(select(0, &readable, nullptr, nullptr, &limit), 1);
  // As the door's key wait does: the look for input finds the hang-up, then
  // the loop sleeps before it asks for the carrier again.
  EXPECT_FALSE(line->HasInput());
  const auto start = Steady::now();
  waiter.WaitForInput(kGenerous);
  EXPECT_LT(SecondsSince(start), kGenerous - 1);
  EXPECT_TRUE(line->CarrierLost());
}

// Output queued when the caller's connection goes: the look that finds it
// tries the queue first and cannot send it; every later flush says so, so
// that no screen counts as the caller's that never reached them.
TEST_F(WindowsLinesTest, OutputDroppedAtAHangUpIsReportedByTheNextFlush) {
  SocketPair pair;
  auto line = OpenSocketLine(registry, static_cast<std::int64_t>(pair.door));
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->Send("wall\r\n"));
  pair.CallerResets();
  ASSERT_TRUE(pair.DoorReadable());
  EXPECT_TRUE(line->CarrierLost());
  EXPECT_FALSE(line->Flush());
  EXPECT_FALSE(line->Flush());
}

TEST_F(WindowsLinesTest, AHandleThatIsNoSocketOpensNoLine) {
  EXPECT_EQ(OpenSocketLine(registry, 0), nullptr);
  EXPECT_EQ(OpenSocketLine(registry, 0x7ffffff0), nullptr);
}

// The standard handles redirected to pipes, as a BBS that pipes a door's
// input and output sets them; put back afterwards.
class StandardPipes {
 public:
  StandardPipes() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    CreatePipe(&inputRead_, &inputWrite_, &inheritable, 0);
    CreatePipe(&outputRead_, &outputWrite_, &inheritable, 0);
    savedInput_ = GetStdHandle(STD_INPUT_HANDLE);
    savedOutput_ = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, inputRead_);
    SetStdHandle(STD_OUTPUT_HANDLE, outputWrite_);
  }
  ~StandardPipes() {
    SetStdHandle(STD_INPUT_HANDLE, savedInput_);
    SetStdHandle(STD_OUTPUT_HANDLE, savedOutput_);
    for (HANDLE handle : {inputRead_, inputWrite_, outputRead_, outputWrite_}) {
      if (handle != nullptr) CloseHandle(handle);
    }
  }
  void BbsSends(std::string_view bytes) {
    DWORD written = 0;
    WriteFile(inputWrite_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  std::string BbsReceives(std::size_t count) {
    std::string got(count, '\0');
    DWORD read = 0;
    std::size_t done = 0;
    while (done < count &&
           ReadFile(outputRead_, got.data() + done, static_cast<DWORD>(count - done), &read,
                    nullptr) &&
           read > 0) {
      done += read;
    }
    got.resize(done);
    return got;
  }
  void BbsCloses() {
    CloseHandle(inputWrite_);
    inputWrite_ = nullptr;
  }

 private:
  HANDLE inputRead_ = nullptr, inputWrite_ = nullptr, outputRead_ = nullptr, outputWrite_ = nullptr;
  HANDLE savedInput_ = nullptr, savedOutput_ = nullptr;
};

TEST_F(WindowsLinesTest, PipedStandardHandlesCarryTheCallerUntilTheyClose) {
  ASSERT_TRUE(StandardHandlesOpen());
  StandardPipes pipes;
  auto line = OpenStdioLine(registry);
  ASSERT_NE(line, nullptr);
  pipes.BbsSends("hello\xff");  // no telnet here: every byte is the caller's
  EXPECT_EQ(ReadUntil(*line, 6), "hello\xff");
  ASSERT_TRUE(line->Send("out\xff"));
  EXPECT_EQ(pipes.BbsReceives(4), "out\xff");
  pipes.BbsCloses();
  EXPECT_TRUE(WaitForCarrierLoss(*line));
}

}  // namespace
