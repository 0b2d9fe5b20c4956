// SPDX-License-Identifier: MIT
// A caller's session at the name prompt, driven on a clock of the test's own:
// the moments handed to it are made up, so the 120 s limit is tried without
// waiting for it.
#include "tools/demo_bbs/session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using bbs::Moment;
using std::chrono::seconds;

// How long the test waits for the bytes it sent to be readable.
constexpr int kWaitMs = 20'000;

class NamePromptSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    ASSERT_EQ(fcntl(fds_[0], F_SETFL, O_NONBLOCK), 0);
    context_.options.nodes = 1;
    context_.options.charset = Charset();
    context_.prepared.assign(2, false);
    session_ = std::make_unique<bbs::Session>(context_, fds_[0], "peer", 1, start_);
  }
  virtual bbs::Charset Charset() const { return bbs::Charset::kCp437; }
  void TearDown() override {
    session_.reset();
    close(fds_[1]);
  }

  // The caller sends `bytes`; the session acts on them at `now`.
  void Send(std::string_view bytes, Moment now) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    Pass(now, kWaitMs);
  }
  // One turn of the BBS's loop at `now`, waiting at most `waitMs` for input.
  void Pass(Moment now, int waitMs) {
    std::vector<pollfd> watched;
    session_->Watch(watched);
    ASSERT_GE(poll(watched.data(), watched.size(), waitMs), 0);
    session_->Handle(watched, now);
  }
  // What the caller has been sent so far.
  std::string Received() {
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }

  int fds_[2] = {-1, -1};
  bbs::BbsContext context_;
  const Moment start_ = Moment{} + seconds(1000);
  std::unique_ptr<bbs::Session> session_;
  std::string received_;
};

TEST_F(NamePromptSession, TelnetCommandsDoNotRestartTheLimitButTypedKeysDo) {
  ASSERT_EQ(session_->Deadline(), start_ + seconds(120));
  // IAC NOP, and a subnegotiation, every 50 s: the deadline stays.
  Send("\xFF\xF1", start_ + seconds(50));
  Send("\xFF\xFA\x18\x01\xFF\xF0", start_ + seconds(100));
  EXPECT_EQ(session_->Deadline(), start_ + seconds(120));
  // A typed key, even one the prompt ignores, is the caller at the keyboard.
  Send("A", start_ + seconds(110));
  EXPECT_EQ(session_->Deadline(), start_ + seconds(230));
  Send("\xFF\xF1", start_ + seconds(200));
  Pass(start_ + seconds(230), 0);
  EXPECT_NE(Received().find("No name given. Goodbye."), std::string::npos) << Received();
}

// With no character set given, the BBS asks the caller's terminal first.
class AskingSession : public NamePromptSession {
 protected:
  bbs::Charset Charset() const override { return bbs::Charset::kDetect; }
};

TEST_F(AskingSession, TheCursorsColumnTellsUtf8FromCp437AndSilenceIsCp437) {
  const struct {
    const char* what;
    std::string answer;   // the terminal's, split where the test sends it
    std::string echoOfE;  // what the prompt echoes for a typed "é" (C3 A9)
  } cases[] = {
      {"one column moved: UTF-8", "\x1B[3;2R", "\xC3\xA9"},
      {"two columns moved: CP437, where C3 A9 are two glyphs", "\x1B[3;3R", ""},
      {"no answer within a second: CP437", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    received_.clear();
    SetUp();
    ASSERT_EQ(session_->Deadline(), start_ + seconds(1));
    Pass(start_, 0);
    EXPECT_EQ(Received().find("Your name: "), std::string::npos);
    EXPECT_NE(Received().find("\r\n\xC3\xA9\x1B[6n"), std::string::npos);
    if (c.answer.empty()) {
      Pass(start_ + seconds(1), 0);
    } else {
      Send(c.answer.substr(0, 4), start_);
      Send(c.answer.substr(4), start_);
    }
    ASSERT_NE(Received().find("\r\x1B[K\r\nNatterboard demo BBS, node 1 of 1."), std::string::npos)
        << Received();
    EXPECT_EQ(session_->Deadline(), start_ + seconds(c.answer.empty() ? 121 : 120));
    received_.clear();
    Send("Jos\xC3\xA9", start_ + seconds(2));
    // A CP437 caller's C3 is ├ and A9 is ⌐: neither is a letter.
    EXPECT_EQ(Received(), "Jos" + c.echoOfE);
  }
}

}  // namespace
