// SPDX-License-Identifier: MIT
// The built utility where there is no sysop's terminal, or where it goes away
// without a hang-up signal: it stops by itself rather than wait in silence.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "tests/e2e/process_tools.h"
#include "tests/e2e/setup/setup_session.h"

namespace setup_e2e {
namespace {

// nattersetup started in `dir` on the given standard input and output, in a
// session of its own, so no terminal of ours is its controlling terminal and
// closing one sends it no SIGHUP; its standard error goes to `errors`.
pid_t StartSetup(const std::string& dir, int input, int output, int errors) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(input, 0);
    dup2(output, 1);
    dup2(errors, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string program = SetupProgram();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// What is readable on `fd` until it has `text`, ends, or `seconds` pass.
std::string ReadUntil(int fd, std::string_view text, double seconds) {
  std::string bytes;
  const e2e::Deadline deadline(seconds);
  while (bytes.find(text) == std::string::npos && !deadline.Passed()) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, deadline.MillisecondsLeft()) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

struct Pty {
  int master = -1, slave = -1;
  Pty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    openpty(&master, &slave, nullptr, nullptr, &size);
    // The utility must not hold the other end open itself.
    fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

TEST(NoTerminal, WithoutATerminalTheUtilityStopsAtOnceSayingSo) {
  e2e::NodeDir dir;
  const int null = open("/dev/null", O_RDWR);
  for (const bool keyboardMissing : {true, false}) {
    SCOPED_TRACE(keyboardMissing ? "no keyboard: </dev/null" : "no screen: >/dev/null");
    Pty pty;
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    const pid_t pid = keyboardMissing ? StartSetup(dir.path(), null, pty.slave, errors[1])
                                      : StartSetup(dir.path(), pty.slave, null, errors[1]);
    close(errors[1]);
    const e2e::ExitStatus status = e2e::WaitForChild(pid, kStep);
    if (!status.ended) e2e::KillChild(pid);
    EXPECT_TRUE(status.IsExit(1)) << status.Describe();
    EXPECT_EQ(ReadUntil(errors[0], "\n", kStep), "nattersetup needs a terminal\n");
    close(errors[0]);
    if (keyboardMissing) {
      fcntl(pty.master, F_SETFL, O_NONBLOCK);
      char drawn[64];
      EXPECT_LE(read(pty.master, drawn, sizeof drawn), 0) << "nothing drawn for no one";
    }
  }
  close(null);
  EXPECT_TRUE(dir.Snapshot().empty());
}

// --help and --version answer on standard output with no terminal at all,
// and a wrong argument ends with status 2 and nothing drawn.
TEST(NoTerminal, HelpAndVersionAnswerWithoutATerminal) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* output;  // what standard output starts with
  } cases[] = {
      {{"--help"}, 0, "Usage: nattersetup\n"},
      {{"--version"}, 0, "nattersetup (Natterboard) "},
      {{"--helpme"}, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> argv{SetupProgram()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    int status = -1;
    const std::string output = e2e::RunCommand(argv, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(output.rfind(c.output, 0), 0u) << output;
    if (c.status == 0) {
      EXPECT_EQ(output.back(), '\n');
    } else {
      EXPECT_EQ(output, "");
    }
  }
  int status = -1;
  EXPECT_NE(e2e::RunCommand({SetupProgram(), "--help"}, &status).find("--version"),
            std::string::npos);
}

TEST(NoTerminal, ATerminalThatGoesAwayWithoutAHangUpSignalEndsTheUtility) {
  e2e::NodeDir dir;
  Pty pty;
  const int null = open("/dev/null", O_WRONLY);
  const pid_t pid = StartSetup(dir.path(), pty.slave, pty.slave, null);
  close(null);
  close(pty.slave);
  pty.slave = -1;
  const std::string shown = ReadUntil(pty.master, "Configuration Menu", kStep);
  ASSERT_NE(shown.find("Configuration Menu"), std::string::npos) << shown;
  close(pty.master);
  pty.master = -1;
  const e2e::ExitStatus status = e2e::WaitForChild(pid, kStep);
  if (!status.ended) e2e::KillChild(pid);
  EXPECT_TRUE(status.ended && status.exited) << status.Describe();
}

}  // namespace
}  // namespace setup_e2e
