// SPDX-License-Identifier: MIT
// The end-to-end harness: natterbbs as a child process and telnet callers.
#include "tests/e2e/demo_bbs/bbs_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/e2e/cp437_utf8.h"

namespace bbstest {

namespace {

// Starts natterbbs as a child whose standard error comes back through a pipe, and plays a telnet
// caller against it over loopback. Log text, screen bytes and telnet commands are collected in
// strings that are searched before more is read, so text that has already arrived satisfies a wait
// too. A wait fixes its deadline once and gives every poll only what is left of it. The port is
// known only from the child's listening line, so the constructor reads the log up to that line
// before a test can connect.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251;
constexpr unsigned char ECHO = 1, SGA = 3, TTYPE = 24;

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as no timeout at all.
int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return std::max(0, static_cast<int>(left.count()));
}

std::string Triple(unsigned char verb, unsigned char option) {
  return {static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

}  // namespace

std::string StripAnsi(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // For ESC [1;37m, i moves to the 1 and on to the m, the final byte between 40h and 7Eh, which
    // the for loop's own step then skips.
    if (bytes[i] == '\x1B' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
    } else if (bytes[i] != '\0') {
      text += bytes[i];
    }
  }
  return text;
}

BbsProcess::BbsProcess(const std::vector<std::string>& options) {
  char pattern[] = "/tmp/natterbbs-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
  dir_ = pattern;
  std::vector<std::string> args{NATTERBBS_PROGRAM, "--port",      "0", "--dir", dir_,
                                "--door",          NATTER_PROGRAM};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete before this loop and stay
  // unchanged until execv.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int log[2];
  if (pipe(log) != 0) throw std::runtime_error("no pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(log[1], STDERR_FILENO);
    close(log[0]);
    close(log[1]);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit leaves without flushing the stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held this end open the pipe would not report its end, and WaitForExit would
  // run to its deadline.
  close(log[1]);
  logFd_ = log[0];
  const std::string listening = "listening on 127.0.0.1:";
  // If the line does not come in time port_ stays 0, which tests can assert against.
  if (WaitForLog(listening))
    port_ = std::atoi(log_.c_str() + log_.find(listening) + listening.size());
}

BbsProcess::~BbsProcess() {
  // WaitForExit sets pid_ to -1 once the child is collected, so a process id that may since belong
  // to another process is not signalled.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (logFd_ >= 0) close(logFd_);
  std::filesystem::remove_all(dir_);
}

bool BbsProcess::ReadLog(int timeoutMs) {
  pollfd fd{logFd_, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return false;
  char buffer[1024];
  const ssize_t n = read(logFd_, buffer, sizeof buffer);
  if (n <= 0) return false;
  log_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool BbsProcess::WaitForLog(std::string_view text) {
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (log_.find(text) == std::string::npos) {
    if (!ReadLog(MsLeft(end))) return false;
  }
  return true;
}

int BbsProcess::WaitForExit() {
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  // The log closes when natterbbs ends; then it is collected.
  while (ReadLog(MsLeft(end))) {
  }
  int status = 0;
  // With time left the loop ended because the log closed; with none left natterbbs may still be
  // running, and waitpid would block without a limit.
  if (MsLeft(end) == 0 || waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TelnetCaller::TelnetCaller(int port, Terminal terminal) : terminal_(terminal) {
  if (terminal_ != Terminal::kScript) emulator_ = std::make_unique<e2e::TerminalEmulator>(25, 80);
  if (terminal_ == Terminal::kCp437) {
    eightBit_ = std::make_unique<e2e::TerminalEmulator>(25, 80, false);
  }
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) closed_ = true;
  Type(Triple(WILL, TTYPE));
}

TelnetCaller::~TelnetCaller() {
  HangUp();
}

void TelnetCaller::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  closed_ = true;
}

void TelnetCaller::Type(std::string_view keys) {
  if (fd_ >= 0) send(fd_, keys.data(), keys.size(), MSG_NOSIGNAL);
}

bool TelnetCaller::Receive(int timeoutMs) {
  pollfd fd{fd_, POLLIN, 0};
  if (closed_ || poll(&fd, 1, timeoutMs) <= 0) return false;
  unsigned char buffer[4096];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  const std::size_t dataBefore = data_.size();
  for (ssize_t i = 0; i < n; ++i) Decode(buffer[i]);
  // The terminal draws the data and answers what asks it for an answer.
  const std::string_view data = std::string_view(data_).substr(dataBefore);
  if (terminal_ == Terminal::kUtf8) {
    emulator_->Write(data);
    Type(emulator_->TakeAnswers());
  } else if (terminal_ == Terminal::kCp437) {
    emulator_->Write(e2e::Cp437ToUtf8(data, e2e::Controls::Kept));
    emulator_->TakeAnswers();
    eightBit_->Write(data);
    Type(eightBit_->TakeAnswers());
  }
  return true;
}

e2e::ScreenGrid TelnetCaller::Grid() const {
  return emulator_ ? emulator_->Screen() : e2e::ScreenGrid(25, 80);
}

// A small client side of telnet: agrees to what the BBS offers and asks.
void TelnetCaller::Decode(unsigned char byte) {
  // FF FB 01 (IAC WILL ECHO) takes iacState_ through 1 and 2 back to 0 and is answered with FF FD
  // 01.
  if (iacState_ == 0 && byte != IAC) {
    data_ += static_cast<char>(byte);
    return;
  }
  commands_ += static_cast<char>(byte);
  if (iacState_ == 0) {
    iacState_ = 1;
  } else if (iacState_ == 1) {
    // WILL, WONT, DO and DONT are 251 to 254 and have an option byte after them; other commands
    // end here.
    iacState_ = byte >= WILL && byte <= DONT ? 2 : 0;
    verb_ = byte;
  } else {
    iacState_ = 0;
    if (verb_ == WILL && (byte == ECHO || byte == SGA)) Type(Triple(DO, byte));
    if (verb_ == DO) Type(Triple(byte == SGA ? WILL : WONT, byte));
  }
}

template <typename Found>
bool TelnetCaller::ReceiveUntil(Found found) {
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!found()) {
    if (!Receive(MsLeft(end))) return false;
  }
  return true;
}

bool TelnetCaller::WaitFor(std::string_view text) {
  return ReceiveUntil([&] {
    const std::size_t at = Screen().find(text, matched_);
    // Moves past the match, so that a second wait for the same prompt needs the prompt to be shown
    // again.
    if (at != std::string::npos) matched_ = at + text.size();
    return at != std::string::npos;
  });
}

bool TelnetCaller::WaitForCommand(std::string_view bytes) {
  return ReceiveUntil([&] { return commands_.find(bytes) != std::string::npos; });
}

bool TelnetCaller::WaitForClose() {
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!closed_ && MsLeft(end) > 0) Receive(MsLeft(end));
  return closed_;
}

}  // namespace bbstest
