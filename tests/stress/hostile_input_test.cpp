// SPDX-License-Identifier: MIT
// A hostile caller on the door's connection: escape sequences, control bytes,
// bytes 80h to FFh, very long units and floods. Nothing but printable text
// and colour codes may reach the wall, nothing the caller sent may come back
// as a control sequence, and a hang-up at any point ends the door with the
// wall untouched.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "tests/stress/caller_script.h"
#include "tests/stress/stress_board.h"

namespace stress {
namespace {

// Typed after a payload to learn when the door has read it; long enough to
// make a line of its own should the payload leave nothing. No payload holds it.
constexpr std::string_view kProbe = "~~~";

std::string AllBytes(int from, int to) {
  std::string bytes;
  for (int byte = from; byte <= to; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

// Random bytes without CR or LF: a flood that pressed Enter (CR, or a lone
// LF as line-mode clients send it) would end the line early, and these cases
// are about what a flood leaves in the line.
std::string RandomBytes(std::size_t count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes;
  while (bytes.size() < count) {
    const char c = static_cast<char>(byte(random));
    if (c != kProbe.front() && c != '\r' && c != '\n') bytes.push_back(c);
  }
  return bytes;
}

// The length of a colour sequence ESC [ digits and semicolons m at the start
// of `bytes`; 0 when it is none.
std::size_t ColourSequenceLength(std::string_view bytes) {
  if (!bytes.starts_with("\x1b[")) return 0;
  const std::size_t end = bytes.find_first_not_of("0123456789;", 2);
  return end != std::string_view::npos && bytes[end] == 'm' ? end + 1 : 0;
}

// Whether the door sent nothing but text, BS, CR, LF and its own colour
// sequences.
bool OnlyTextAndColours(std::string_view output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if (byte == 0x1b) {
      const std::size_t length = ColourSequenceLength(output.substr(i));
      if (length == 0) return false;
      i += length - 1;
    } else if (byte < 0x20 && byte != '\b' && byte != '\r' && byte != '\n') {
      return false;
    }
  }
  return true;
}

// The wall after node 1's entry, whatever its text: the old entries moved up,
// the heading, and a text record of printable bytes only.
void ExpectPrintableEntry(const std::string& before, const std::string& after) {
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 14 * kRecordBytes), before.substr(2 * kRecordBytes, 14 * kRecordBytes));
  EXPECT_EQ(after.substr(14 * kRecordBytes, kRecordBytes).substr(0, 14), "`%Node1 `%says");
  const std::string text = after.substr(15 * kRecordBytes, kRecordBytes);
  EXPECT_TRUE(text.starts_with("`0"));
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "byte " << int(byte) << " on the wall";
  }
  EXPECT_EQ(after.substr(kWallBytes), WallTail());
}

// Sends probes until one is echoed: every byte before it has then been read.
void WaitUntilAllRead(DoorProcess& door, std::size_t from) {
  for (int probe = 0; probe < 20; ++probe) {
    if (!door.Send(kProbe)) return;  // the door has ended
    if (door.WaitFor(std::string(kProbe) + std::string(kCursorBlock), from, 1) !=
        std::string::npos) {
      return;
    }
  }
}

// Presses Enter until the door ends: a probe still unread would make the
// first Enter part of a longer unit, which is no Enter.
ExitStatus EnterUntilEnded(DoorProcess& door) {
  ExitStatus status;
  for (int press = 0; press < 5 && !status.ended; ++press) {
    door.Send("\r");
    status = door.WaitForExit(3);
  }
  return status;
}

struct HostileCase {
  const char* name;
  std::string line;  // sent at once at the input bar
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileLine : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileLine, ReachesTheWallAsPrintableTextOnly) {
  Board board(1);
  const std::string before = board.ReadWall();
  std::unique_ptr<DoorProcess> door = board.StartDoor(1);
  ASSERT_TRUE(door);
  CallerScript caller(*door);
  ASSERT_TRUE(caller.ChooseSay() && caller.WaitForInputBar()) << caller.failure;
  const std::size_t bar = caller.seen;

  door->Send(GetParam().line, 120);
  WaitUntilAllRead(*door, bar);
  const ExitStatus status = EnterUntilEnded(*door);
  ASSERT_TRUE(status.IsExit(0)) << status.Describe() << "\n" << board.ReadErrorLog(1);

  ExpectPrintableEntry(before, board.ReadWall());
  EXPECT_TRUE(OnlyTextAndColours(std::string_view(door->Output()).substr(bar)));
}

INSTANTIATE_TEST_SUITE_P(
    Caller, HostileLine,
    ::testing::Values(HostileCase{"EscapeSequences",
                                  "ab\x1b[2J\x1b[1;31mred\x1b]0;title\x07\x1b[5;5Hcd\x1b"},
                      HostileCase{"ControlBytes", "x" + AllBytes(0x00, 0x1f) + "\x7f" + "y"},
                      HostileCase{"HighBytes", AllBytes(0x80, 0xff)},
                      HostileCase{"ArrowKeysFirst", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOP then text"},
                      HostileCase{"ColourCodes", "`1blue `@red `\x1b `"},
                      HostileCase{"LongUnit", std::string(20000, 'L') + "\x1b[2J"},
                      HostileCase{"RandomFlood", "start " + RandomBytes(1 << 20)}),
    [](const ::testing::TestParamInfo<HostileCase>& test) { return std::string(test.param.name); });

enum class Moment { kAtPrompt, kWhileTyping, kDuringFlood };
enum class HangUp { kCloseConnection, kSignal };

struct HangUpCase {
  const char* name;
  Connection connection;
  Moment moment;
  HangUp how;
};

void PrintTo(const HangUpCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileHangUp : public ::testing::TestWithParam<HangUpCase> {};

// The caller's line is not written, and the door ends through its end of
// visit (exit status 0), however the line drops.
TEST_P(HostileHangUp, EndsTheDoorWithTheWallUntouched) {
  const HangUpCase& c = GetParam();
  Board board(1);
  const std::string before = board.ReadWall();
  std::unique_ptr<DoorProcess> door = board.StartDoor(1, c.connection);
  ASSERT_TRUE(door);
  CallerScript caller(*door);
  if (c.moment == Moment::kAtPrompt) {
    ASSERT_NE(door->WaitFor(kPrompt, 0, 30), std::string::npos);
  } else {
    ASSERT_TRUE(caller.ChooseSay() && caller.WaitForInputBar() && caller.Type("never posted"))
        << caller.failure;
  }
  if (c.moment == Moment::kDuringFlood) door->Send(RandomBytes(256 << 10), 60);

  if (c.how == HangUp::kSignal) {
    door->Signal(SIGHUP);
  } else {
    door->HangUp();
  }
  const ExitStatus status = door->WaitForExit(30);
  EXPECT_TRUE(status.IsExit(0)) << status.Describe();
  EXPECT_EQ(board.ReadWall(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Caller, HostileHangUp,
    ::testing::Values(HangUpCase{"PipeClosedAtPrompt", Connection::kPipes, Moment::kAtPrompt,
                                 HangUp::kCloseConnection},
                      HangUpCase{"PipeClosedWhileTyping", Connection::kPipes, Moment::kWhileTyping,
                                 HangUp::kCloseConnection},
                      HangUpCase{"PipeClosedDuringFlood", Connection::kPipes, Moment::kDuringFlood,
                                 HangUp::kCloseConnection},
                      HangUpCase{"SignalWhileTyping", Connection::kPipes, Moment::kWhileTyping,
                                 HangUp::kSignal},
                      HangUpCase{"TerminalClosedAtPrompt", Connection::kTerminal, Moment::kAtPrompt,
                                 HangUp::kCloseConnection},
                      HangUpCase{"TerminalClosedWhileTyping", Connection::kTerminal,
                                 Moment::kWhileTyping, HangUp::kCloseConnection},
                      HangUpCase{"TerminalClosedDuringFlood", Connection::kTerminal,
                                 Moment::kDuringFlood, HangUp::kCloseConnection}),
    [](const ::testing::TestParamInfo<HangUpCase>& test) { return std::string(test.param.name); });

// A flood the caller keeps up must be read in bounded pieces: the door echoes
// its first bytes while the flood goes on. Read as one unit for as long as
// bytes keep arriving, the flood grows the door's memory without limit and
// the door answers nothing until it stops.
TEST(HostileFlood, IsEchoedWhileItLasts) {
  Board board(1);
  std::unique_ptr<DoorProcess> door = board.StartDoor(1);
  ASSERT_TRUE(door);
  CallerScript caller(*door);
  ASSERT_TRUE(caller.ChooseSay() && caller.WaitForInputBar()) << caller.failure;
  const std::string chunk(1 << 20, 'F');
  for (int sent = 0; sent < 64 && door->Output().find('F', caller.seen) == std::string::npos;
       ++sent) {
    ASSERT_TRUE(door->Send(chunk, 60));
  }
  EXPECT_NE(door->Output().find('F', caller.seen), std::string::npos)
      << "64 MB sent and nothing echoed";
}

}  // namespace
}  // namespace stress
