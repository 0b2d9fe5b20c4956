// SPDX-License-Identifier: MIT
// The programs' message for an exception nothing caught: the probe, linked as
// the programs are, throws one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

TEST(TerminateHandler, SaysWhatWasThrownAndAborts) {
  int error[2];
  ASSERT_EQ(pipe(error), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(error[1], STDERR_FILENO);
    execl(TERMINATE_PROBE, TERMINATE_PROBE, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(error[1]);
  std::string said;
  char bytes[256];
  for (ssize_t got; (got = read(error[0], bytes, sizeof bytes)) > 0;) {
    said.append(bytes, static_cast<std::size_t>(got));
  }
  close(error[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << said;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_NE(said.find("terminate called: the probe's own failure\n"), std::string::npos) << said;
}

}  // namespace
