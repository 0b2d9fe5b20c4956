// SPDX-License-Identifier: MIT
// Programs started on a pseudo-terminal: what they get as their terminal,
// directory and environment, and how a start that fails ends.
#include "tools/pty/pty_program.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// Reads `fd` until it ends (EOF or EIO) or 30 seconds pass.
std::string ReadToEnd(int fd) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Each poll waits at most 100 ms, so the deadline is looked at regularly even when nothing
  // arrives. On a timeout the bytes read so far are returned and the caller's comparison fails.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    // A timeout and an interrupted poll are treated alike: try again until the deadline.
    if (poll(&entry, 1, 100) <= 0) continue;
    char chunk[512];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // A pipe ends with 0, while a terminal's master on Linux ends with -1 and EIO once no slave is
    // open.
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Reaps the child and folds both ways of ending into one number, as shells do: an exit gives its
// own code, a signal 128 plus its number, so SIGHUP (1) gives 129. A failed wait gives -1.
int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class PtyProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "natter-pty-XXXXXX").string();
    // mkdtemp fills in the name within the string's own buffer, which is why `pattern` is not
    // const.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string directory_;
};

TEST_F(PtyProgram, TheProgramRunsOnItsTerminalInItsDirectory) {
  pty::PtyPair terminal(25, 80);
  ASSERT_TRUE(terminal.ok()) << terminal.error();
  pty::ProgramLaunch launch;
  // Each step prints a line of its own, so the output shows which one failed. Opening /dev/tty
  // works only for a process with a controlling terminal; the subshell keeps descriptor 3 from
  // staying open.
  launch.argv = {"/bin/sh", "-c",
                 "stty size; pwd; echo \"$NATTER_PTY_TEST\"; "
                 "test -t 0 && test -t 1 && echo both; (exec 3</dev/tty) && echo ctty"};
  launch.directory = directory_;
  launch.environment = {"NATTER_PTY_TEST=given"};
  const pid_t pid = pty::StartOnTerminal(terminal, launch);
  ASSERT_GT(pid, 0);
  // As long as this process holds the slave open, the master gets no end and ReadToEnd would wait
  // out its 30 seconds.
  terminal.CloseSlave();  // the master then sees the program's end
  const std::string output = ReadToEnd(terminal.master());
  EXPECT_EQ(ExitCode(pid), 0);
  // The temporary directory may lie behind a symbolic link, so the comparison uses the resolved
  // path.
  const std::string realDirectory = std::filesystem::canonical(directory_).string();
  // The script writes plain newlines; the terminal's output processing turns them into CR LF.
  EXPECT_EQ(output, "25 80\r\n" + realDirectory + "\r\ngiven\r\nboth\r\nctty\r\n");
}

TEST_F(PtyProgram, AProgramThatCannotStartEndsWith127AndSaysSo) {
  for (const bool missingDirectory : {false, true}) {
    SCOPED_TRACE(missingDirectory ? "no such directory" : "no such program");
    pty::PtyPair terminal;
    ASSERT_TRUE(terminal.ok());
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    pty::ProgramLaunch launch;
    // Only one thing is wrong in each round: /bin/true with a missing directory, or a missing
    // program in a directory that exists.
    launch.argv = {missingDirectory ? "/bin/true" : directory_ + "/no-such-program"};
    launch.directory = missingDirectory ? directory_ + "/gone" : directory_;
    launch.errorFd = errors[1];
    launch.startFailure = "cannot start\n";
    const pid_t pid = pty::StartOnTerminal(terminal, launch);
    ASSERT_GT(pid, 0);
    // The parent's copy of the write end has to go, or the pipe would not end when the child does.
    close(errors[1]);
    EXPECT_EQ(ReadToEnd(errors[0]), "cannot start\n");
    close(errors[0]);
    EXPECT_EQ(ExitCode(pid), 127);
  }
}

TEST_F(PtyProgram, ClosedStreamsLeaveTheProgramWithoutStandardInputAndOutput) {
  pty::PtyPair terminal;
  ASSERT_TRUE(terminal.ok());
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  pty::ProgramLaunch launch;
  launch.argv = {"/bin/sh", "-c",
                 "test -e /proc/self/fd/0 || test -e /proc/self/fd/1 || echo none >&2"};
  launch.errorFd = errors[1];
  launch.terminalStreams = false;
  const pid_t pid = pty::StartOnTerminal(terminal, launch);
  ASSERT_GT(pid, 0);
  close(errors[1]);
  EXPECT_EQ(ReadToEnd(errors[0]), "none\n");
  close(errors[0]);
  EXPECT_EQ(ExitCode(pid), 0);
}

TEST_F(PtyProgram, ClosingTheMasterHangsTheProgramUp) {
  pty::PtyPair terminal;
  ASSERT_TRUE(terminal.ok());
  pty::ProgramLaunch launch;
  // exec lets sleep take over the shell's process, so the signal ends the very pid that is waited
  // for. The minute of sleep is far longer than the test needs.
  launch.argv = {"/bin/sh", "-c", "echo ready; exec sleep 60"};
  const pid_t pid = pty::StartOnTerminal(terminal, launch);
  ASSERT_GT(pid, 0);
  terminal.CloseSlave();
  std::string seen;
  // Waiting for "ready" makes sure the program is running on its terminal before the master is
  // closed. The word may arrive in pieces, so the chunks are gathered.
  while (seen.find("ready") == std::string::npos) {
    pollfd entry{terminal.master(), POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 30000), 1) << "no output";
    char chunk[64];
    const ssize_t got = read(terminal.master(), chunk, sizeof chunk);
    ASSERT_GT(got, 0);
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  terminal.CloseMaster();
  EXPECT_EQ(ExitCode(pid), 128 + SIGHUP) << "the session's leader is sent SIGHUP";
}

}  // namespace
