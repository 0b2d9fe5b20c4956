// SPDX-License-Identifier: MIT
// The cursor position answer, read one key at a time.
#include "tools/demo_bbs/charset_probe.h"

namespace bbs {

namespace {

// The column a terminal that draws "é" as one glyph reports.
constexpr int kUtf8Column = 2;
// Past this, a column is no answer to the probe: the report is not one.
constexpr int kMostColumn = 9999;

bool IsDigit(char key) {
  return key >= '0' && key <= '9';
}

}  // namespace

std::string CharsetProbe() {
  return "\r\n\xC3\xA9\x1B[6n";
}

std::string CharsetProbeErase() {
  return "\r\x1B[K";
}

std::optional<bool> CharsetProbeReader::Feed(std::string_view keys) {
  for (const char key : keys) {
    switch (state_) {
      case State::kOutside:
        if (key == '\x1B') state_ = State::kAfterEscape;
        break;
      case State::kAfterEscape:
        state_ = key == '[' ? State::kRow : key == '\x1B' ? State::kAfterEscape : State::kOutside;
        break;
      case State::kRow:
        if (key == ';') {
          column_ = 0;
          state_ = State::kColumn;
        } else if (!IsDigit(key)) {
          state_ = key == '\x1B' ? State::kAfterEscape : State::kOutside;
        }
        break;
      case State::kColumn:
        if (IsDigit(key) && column_ <= kMostColumn) {
          column_ = column_ * 10 + (key - '0');
        } else if (key == 'R' && column_ > 0 && column_ <= kMostColumn) {
          state_ = State::kOutside;
          return column_ == kUtf8Column;
        } else {
          state_ = key == '\x1B' ? State::kAfterEscape : State::kOutside;
        }
        break;
    }
  }
  return std::nullopt;
}

}  // namespace bbs
