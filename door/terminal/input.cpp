// SPDX-License-Identifier: MIT
// Key and line input from the caller and the local keyboard in one polling
// loop, the sysop's chat, and the idle and carrier watchdogs of both waits.
#include "door/terminal/input.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "door/terminal/ansi_sequences.h"
#include "door/terminal/colour_output.h"
#include "door/waiting.h"
#include "platform/cp437.h"

namespace {

constexpr char kBackspace = '\b';
constexpr char kCarriageReturn = '\r';
constexpr char kTab = '\t';
constexpr char kCtrlT = '\x14';
constexpr char kDelete = '\x7f';
// The block cursor and a backspace, so the terminal's cursor rests on it.
constexpr std::string_view kCursorBlock = "\xde\b";
// The shortest sleep of a pass, so rounding can never make a wait of nothing.
constexpr double kShortestWait = 0.001;
// GetKey ends only once the idle time is past the limit: it sleeps a little
// beyond the limit so that its next pass sees it.
constexpr double kPastLimit = 0.05;
// The most bytes one input unit takes; what a flood has beyond it forms the
// next units.
constexpr std::size_t kLongestUnit = 256;

// The idle limit ends the run without a message; the visit log says why.
[[noreturn]] void EndOnIdle(Door& door) {
  door.state.visitEnd = "idle";
  EndRun(door);
}

// The echo of one erase: a blank over the block, back two, a blank over the
// erased byte and back, and the block one column to the left.
constexpr std::string_view kEraseEcho = " \b\b \b\xde\b";
// The echoes of as many erases as one unit can hold, one after another.
constexpr auto kEraseEchoes = [] {
  std::array<char, kLongestUnit * kEraseEcho.size()> echoes{};
  for (std::size_t i = 0; i < echoes.size(); ++i) echoes[i] = kEraseEcho[i % kEraseEcho.size()];
  return echoes;
}();

// Waits until the local keyboard or the caller has something and leaves it
// in `unit` as one input unit; the idle limit or a lost carrier ends the run
// meanwhile. The line editor hands the same `unit` in for every unit, so that
// its room is made once, not at every key.
void WaitForUnit(Door& door, const IdleClock& idle, Text& unit) {
  unit.clear();
  while (true) {
    const double elapsed = IdleElapsed(door, idle);
    if (elapsed >= kIdleLimitSeconds) EndOnIdle(door);
    Text key = door.host.keyboard.ReadKey();
    if (!key.empty()) {
      unit = std::move(key);
      return;
    }
    EndIfRemoteCarrierLost(door);
    if (door.port.CharsWaiting()) break;
    WaitForInput(door, std::max(kIdleLimitSeconds - elapsed, kShortestWait));
  }
  // Everything the caller's side holds at this moment is one unit, up to a
  // bound: a caller who never stops sending must not grow one without end.
  // The bound never cuts a UTF-8 character in two. The bytes already
  // received are taken together, each run of them as ReadChar would give
  // them one by one, with the carrier asked after it; past the bound, one
  // byte at a time until the character is whole.
  while ((unit.size() < kLongestUnit || Utf8CharacterBegunAtEnd(unit) > 0) &&
         door.port.CharsWaiting()) {
    door.port.ReadWaiting(unit, unit.size() < kLongestUnit ? kLongestUnit - unit.size() : 1);
    EndIfRemoteCarrierLost(door);
  }
  // A caller whose terminal sends UTF-8 where CP437 is expected (a BBS that
  // converts what the door sends but not what is typed) is understood all
  // the same; with --utf8 the port has turned the unit into CP437 already.
  const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  if (!door.port.SpeaksUtf8() && std::any_of(unit.begin(), unit.end(), high)) {
    unit = TypedUnitAsCp437(unit);
  }
}

// Not text for the line: empty units, units that start with a control byte (an
// arrow key's ESC sequence among them) and a lone 1Fh or DEL are not text.
bool IsIgnored(std::string_view unit) {
  if (unit.empty() || unit == "\x1f" || unit == "\x7f") return true;
  return static_cast<unsigned char>(unit.front()) < 0x1f;
}

}  // namespace

bool IsErase(unsigned char byte) {
  return byte == kBackspace || byte == kDelete;
}

bool IsEnter(std::string_view unit) {
  if (unit.empty() || unit.front() != kCarriageReturn) return false;
  return std::all_of(unit.begin() + 1, unit.end(), [](char c) { return c == '\n' || c == '\0'; });
}

void DrawInputField(Door& door, int width) {
  const std::size_t columns = static_cast<std::size_t>(std::max(width, 0));
  // The field is bright white on red.
  SetColour(door, 15, 4, /*buildOnly=*/false);
  // A blank bar of the field's width, then back to its start.
  Send(door, Text(columns, ' ') + Text(columns, kBackspace));
}

namespace {

// Where the first CR or LF of `unit` is; npos without one. (A plain loop: a
// unit is a few bytes, and find_first_of asks memchr once a byte.)
std::size_t FirstLineEnd(std::string_view unit) {
  for (std::size_t at = 0; at < unit.size(); ++at) {
    if (unit[at] == kCarriageReturn || unit[at] == '\n') return at;
  }
  return Text::npos;
}

// Enter in the line editor; line-mode clients (nc, some telnet clients) end
// a line with a lone LF. (In a chat a lone LF is no Enter: it follows the
// CR of a CR LF there, one byte at a time.)
bool EndsLine(std::string_view unit) {
  return unit == "\n" || IsEnter(unit);
}

// Takes one unit of text into the line: its erases first, then the unit's
// printable bytes echoed and appended while the line has room.
void TakeUnit(Door& door, Text& line, std::string_view unit, std::int16_t maxLength) {
  // Every backspace in the unit erases one byte of the line. Their echoes
  // go out together, as one text: the same bytes in the same order as an
  // echo sent for each.
  std::size_t erased = 0;
  for (unsigned char byte : unit) {
    EndIfRemoteCarrierLost(door);
    if (IsErase(byte) && line.size() > erased) ++erased;
  }
  line.resize(line.size() - erased);
  for (std::size_t left = erased; left > 0;) {
    const std::size_t now = std::min(left, kLongestUnit);
    Send(door, std::string_view(kEraseEchoes.data(), now * kEraseEcho.size()));
    left -= now;
  }
  // Only the unit's printable bytes may reach the line, never a control
  // byte that would act on every later caller's terminal.
  if (IsIgnored(unit)) return;
  const Text text = PrintableBytes(unit);
  if (text.empty()) return;
  // A lost caller ends the run.
  EndIfRemoteCarrierLost(door);
  // Echo as typed on both screens (colour codes stay visible) while the
  // line has room; a unit arriving at m - 1 bytes is still taken whole.
  if (line.size() < static_cast<std::size_t>(std::max<int>(maxLength, 0))) {
    door.port.SendString(text);
    door.host.console.Print(text);
    line += text;
    Send(door, kCursorBlock);
  }
}

}  // namespace

Text InputLine(Door& door, std::int16_t maxLength) {
  // An empty line; what the caller typed ahead is discarded.
  Text line;
  Text unit;
  door.port.PurgeInput();
  Send(door, kCursorBlock);
  while (true) {
    // A caller who keeps sending never lets this loop wait, so a stop or a
    // hang-up signal is looked for at each unit as well as in the waits.
    EndIfStopRequested(door);
    // Wait for the next unit, on a fresh idle clock for each one.
    const IdleClock idle = StartIdleClock(door);
    WaitForUnit(door, idle, unit);
    // A unit of text that ends in Enter (a paste, a client that sends whole
    // lines) is that text and then Enter, so such a caller can finish a line.
    const std::size_t enter = FirstLineEnd(unit);
    const bool endsInEnter = enter != Text::npos && EndsLine(std::string_view(unit).substr(enter));
    TakeUnit(door, line, std::string_view(unit).substr(0, endsInEnter ? enter : unit.size()),
             maxLength);
    // Enter: a blank replaces the block and the line is done.
    if (endsInEnter) {
      Send(door, " \b");
      return line;
    }
  }
}

namespace {

constexpr std::int16_t kChatRunning = 2;
constexpr std::int16_t kChatAllowed = 1;

enum class KeyWait { kInput, kChatEnded };

// Waits for a key from either side, starting and ending the
// sysop's chat on the local Ctrl-T while a chat is allowed.
KeyWait WaitForKey(Door& door, const IdleClock& idle, Text& key) {
  DoorState& state = door.state;
  while (true) {
    // Idle past the limit ends the run.
    const double elapsed = IdleElapsed(door, idle);
    if (elapsed > kIdleLimitSeconds) EndOnIdle(door);
    // A lost carrier leaves the wait (the run ends just after it).
    if (door.port.CarrierLost()) return KeyWait::kInput;
    // The local key; the sysop's Ctrl-T starts or ends a chat.
    key = door.host.keyboard.ReadKey();
    if (key.size() == 1 && key.front() == kCtrlT) {
      if (state.chatState == kChatRunning) {
        state.chatState = kChatAllowed;
        return KeyWait::kChatEnded;
      }
      if (state.chatState == kChatAllowed) {
        state.chatState = kChatRunning;
        Send(door, "\r\n\r\n`%     `%SYSOP is here!!\r\n\r\n");
      }
    }
    // A local key: in a chat the sysop types in light red.
    if (!key.empty()) {
      if (state.chatState == kChatRunning) SetColour(door, 12, 0, /*buildOnly=*/false);
      return KeyWait::kInput;
    }
    // A byte from the caller: in a chat the caller types in light green.
    if (door.port.CharsWaiting()) {
      if (state.chatState == kChatRunning) SetColour(door, 10, 0, /*buildOnly=*/false);
      return KeyWait::kInput;
    }
    WaitForInput(door, kIdleLimitSeconds - elapsed + kPastLimit);
  }
}

// Printable keys (and TAB in a chat) are shown on both screens;
// SendText rewrites the key, so a lone back-quote becomes empty. DEL is no
// printable key: in a chat it erases as BS does.
void EchoKey(Door& door, Text& key) {
  const bool chat = door.state.chatState == kChatRunning;
  const bool single = key.size() == 1;
  const auto byte = single ? static_cast<unsigned char>(key.front()) : 0;
  const bool printable = single && byte >= 0x20 && byte != kDelete;
  if (!printable && !(chat && single && byte == kTab)) return;
  SendText(door, key);
  if (chat) Send(door, kCursorBlock);
}

// In a chat, a blank from column 60 on, any key from column 78 on and
// Enter start a new chat line.
void WrapChatLine(Door& door, const Text& key) {
  const int column = door.host.console.Column();
  if ((column >= 60 && key == " ") || column >= 78 || IsEnter(key)) {
    Send(door, " \r\n\xde\b");
  }
}

}  // namespace

Text GetKey(Door& door) {
  DoorState& state = door.state;
  while (true) {
    // A stop or a hang-up signal ends a chat that a flood keeps from waiting.
    EndIfStopRequested(door);
    // No key yet, and a fresh idle clock (for each key of a chat, too).
    Text key;
    const IdleClock idle = StartIdleClock(door);
    // Wait for a key; the sysop's second Ctrl-T ends the chat.
    if (WaitForKey(door, idle, key) == KeyWait::kChatEnded) return "?";
    // A lost caller ends the run.
    EndIfRemoteCarrierLost(door);
    // The caller's byte wins over a local key of the same pass.
    if (door.port.CharsWaiting()) key = Text(1, static_cast<char>(door.port.ReadChar()));
    EchoKey(door, key);
    // A backspace in a chat erases one character.
    if (state.chatState == kChatRunning && key.size() == 1 &&
        IsErase(static_cast<unsigned char>(key.front()))) {
      key = " \b\b\xde\b";
      SendText(door, key);
    }
    // Outside a chat the key is the answer.
    if (state.chatState != kChatRunning) return key;
    // In a chat the line may wrap, and the chat goes on.
    WrapChatLine(door, key);
  }
}
