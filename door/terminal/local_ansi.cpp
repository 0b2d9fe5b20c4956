// SPDX-License-Identifier: MIT
// The local interpreter: prints on the console and performs the few sequences
// the door sends, reading their parameters by position.
#include "door/terminal/local_ansi.h"

#include <algorithm>
#include <array>

#include "common/number_rule.h"
#include "door/waiting.h"
#include "platform/colour_order.h"

namespace {

constexpr unsigned char kEscape = 0x1b;
constexpr int kColumns = platform::Screen::kColumns;

bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// LF, BS and ESC act on their own, inside a sequence or not.
bool ActsAlone(unsigned char c) {
  return c == '\n' || c == '\b' || c == kEscape;
}

// `length` bytes of `s` from 1-based `position`, as BASIC's MID$ gives them:
// short or empty near the end.
std::string_view Mid(std::string_view s, std::size_t position, std::size_t length) {
  if (position < 1 || position > s.size()) return {};
  return std::string_view(s.data() + position - 1, std::min(length, s.size() - position + 1));
}

// 1-based position of `c` in `s` from `from` on; 0 when not there. A sequence
// is a few bytes long: a plain loop finds a byte sooner than memchr.
std::size_t Find(std::string_view s, char c, std::size_t from) {
  for (std::size_t at = std::max<std::size_t>(from, 1); at <= s.size(); ++at) {
    if (s[at - 1] == c) return at;
  }
  return 0;
}

// A colour sequence's parameters by position: up to three, -1 when absent.
std::array<int, 3> ColourParameters(std::string_view s) {
  std::array<int, 3> p = {ReadParameter(Mid(s, 3, 2)), -1, -1};
  if (const std::size_t first = Find(s, ';', 1); first > 0) {
    p[1] = ReadParameter(Mid(s, first + 1, 2));
    if (const std::size_t second = Find(s, ';', first + 1); second > 0) {
      p[2] = ReadParameter(Mid(s, second + 1, 2));
    }
  }
  return p;
}

// ANSI codes of one colour sequence: attribute, foreground and background.
struct ColourCodes {
  int a = -1;
  int f = -1;
  int b = -1;
};

// Each parameter by its kind; a later one of a kind wins.
ColourCodes SortParameters(const std::array<int, 3>& parameters) {
  ColourCodes codes;
  for (int value : parameters) {
    if (value == 0 || value == 1) {
      codes.a = value;
    } else if (value >= 30 && value <= 39) {
      codes.f = value;
    } else if (value >= 40) {
      codes.b = value;
    }
  }
  return codes;
}

}  // namespace

AnsiInterpreter::AnsiInterpreter(platform::Console& console, DoorState& state,
                                 std::string_view text)
    : console_(console), state_(state), text_(text) {
  EnterTextArea(console_);
}

void AnsiInterpreter::Feed(std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text_[at]);
  // LF is ignored: a CR has already gone to the next row.
  if (c == '\n') return;
  // BS moves left without erasing; column 1 stays.
  if (c == '\b') {
    console_.CursorLeft();
    return;
  }
  // ESC starts a sequence (abandoning one already open).
  if (c == kEscape) {
    inSequence_ = true;
    sequenceStart_ = at;
    return;
  }
  if (inSequence_) {
    // A letter ends the sequence and performs it.
    if (IsLetter(c)) {
      Perform(static_cast<char>(c), Collected(at));
      inSequence_ = false;
    }
    // Anything else belongs to the sequence: it is collected where it lies.
    return;
  }
  // Any other byte is printed at the cursor as the console prints.
  console_.PrintByte(c);
}

std::size_t AnsiInterpreter::Run(std::size_t at) const {
  const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
  std::size_t end = at;
  if (inSequence_) {
    while (end < text_.size() && !ActsAlone(byte(end)) && !IsLetter(byte(end))) ++end;
  } else {
    while (end < text_.size() && !ActsAlone(byte(end))) ++end;
  }
  return end - at;
}

// The sequence collected so far: ESC and the bytes after it up to `end`, less
// the LF and BS among them, which acted (or were ignored) on their own.
std::string_view AnsiInterpreter::Collected(std::size_t end) {
  const std::string_view s = text_.substr(sequenceStart_, end - sequenceStart_);
  const auto isLfOrBs = [](char c) { return c == '\n' || c == '\b'; };
  if (std::none_of(s.begin(), s.end(), isLfOrBs)) return s;
  filtered_.clear();
  for (char c : s) {
    if (!isLfOrBs(c)) filtered_.push_back(c);
  }
  return filtered_;
}

void AnsiInterpreter::Perform(char letter, std::string_view s) {
  switch (letter) {
    case 'J':
      console_.Clear();
      break;
    case 'm':
      Colour(s);
      break;
    case 'H':
    case 'h':
    case 'F':
    case 'f':
      Position(s);
      break;
    case 'A':
      Move(s, -1, 0);
      break;
    case 'B':
      Move(s, 1, 0);
      break;
    case 'C':
      Move(s, 0, 1);
      break;
    case 'D':
      // Left only from column 3 on.
      if (console_.Column() >= 3) Move(s, 0, -1);
      break;
    default:
      break;  // any other sequence is dropped
  }
}

void AnsiInterpreter::Position(std::string_view s) {
  const int row = ReadParameter(Mid(s, 3, 2));
  // Without a ";" the column is read from the first two bytes (ESC and "["),
  // which give 0.
  const int column = ReadParameter(Mid(s, Find(s, ';', 4) + 1, 2));
  MoveTo(row, column);
}

void AnsiInterpreter::Move(std::string_view s, int rowStep, int columnStep) {
  const int count = ReadParameter(Mid(s, Find(s, '[', 1) + 1, 1));
  MoveTo(console_.Row() + rowStep * count, console_.Column() + columnStep * count);
}

// Positions and moves stay inside the text area: never onto the status line.
void AnsiInterpreter::MoveTo(int row, int column) {
  console_.SetCursor(std::clamp(row, 1, kTextAreaRows), std::clamp(column, 1, kColumns));
}

void AnsiInterpreter::Colour(std::string_view s) {
  // Parameters by position, sorted by kind.
  ColourCodes c = SortParameters(ColourParameters(s));
  // An attribute alone brings back the remembered colours.
  if (c.f == -1 && c.b == -1 && c.a >= 0) {
    c.f = state_.ansiForeground;
    c.b = state_.ansiBackground;
  }
  // No attribute keeps the remembered one.
  if (c.a == -1) c.a = state_.ansiAttribute;
  // All zero is the reset: light grey on black.
  if (c.a == 0 && c.f == 0 && c.b == 0) {
    console_.SetColour(7, 0);
    state_.ansiAttribute = state_.ansiForeground = state_.ansiBackground = 0;
    return;
  }
  // ANSI codes to PC colour numbers; unknown codes give 0.
  int foreground = 0;
  if (c.f >= 30 && c.f <= 37) {
    foreground = platform::PcColourOfAnsi(c.f - 30) + (c.a == 1 ? 8 : 0);
  }
  const int background = c.b >= 40 && c.b <= 47 ? platform::PcColourOfAnsi(c.b - 40) : 0;
  // Set what the sequence named.
  if (c.f >= 0) console_.SetForeground(foreground);
  if (c.b >= 0) console_.SetBackground(background);
  // Remember the codes, -1 included.
  state_.ansiAttribute = static_cast<std::int16_t>(c.a);
  state_.ansiForeground = static_cast<std::int16_t>(c.f);
  state_.ansiBackground = static_cast<std::int16_t>(c.b);
}

int ReadParameter(std::string_view bytes) {
  const auto isDigit = [&bytes](std::size_t at) {
    return at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9';
  };
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  double sign = 1;
  if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
    if (bytes[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  for (; isDigit(i); ++i) value = value * 10 + (bytes[i] - '0');
  // Without a fraction, as in every sequence the door sends, nothing is left
  // to round.
  if (i >= bytes.size() || bytes[i] != '.') return static_cast<int>(sign * value);
  double scale = 0.1;
  for (++i; isDigit(i); ++i, scale /= 10) value += (bytes[i] - '0') * scale;
  return static_cast<int>(RoundHalfEven(sign * value));
}

void ShowLocal(Door& door, std::string_view text) {
  platform::Console& console = door.host.console;
  // Only a remote caller's carrier is tested (see RemoteCarrierLost), and
  // showing a text does not make a caller remote: asked once, not per byte.
  if (door.state.remotePort <= 0) {
    InterpretAnsi(console, door.state, text);
    return;
  }
  if (!InterpretAnsi(console, door.state, text,
                     [&port = door.port] { return port.CarrierLost(); })) {
    EndRun(door);
  }
}
