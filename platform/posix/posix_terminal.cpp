// SPDX-License-Identifier: MIT
#include "platform/posix/posix_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <termkey.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <utility>

#include "platform/posix/posix_keys.h"
#include "platform/posix/posix_write.h"
#include "platform/posix/signals.h"

namespace platform::posix {

namespace {

// Without TERMKEY_FLAG_CTRLC libtermkey leaves ISIG on (with Ctrl-\ and Ctrl-Z
// disabled), so Ctrl-C still raises SIGINT and the program ends its own way.
// The sysop's terminal is taken to speak UTF-8, as the display writes it.
constexpr int kKeyboardFlags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP;
constexpr double kNoKeyDue = 1e9;
// Reads per look at the keyboard: enough for a pasted line, bounded so that a
// flood cannot hold the program.
constexpr int kMaxReadsPerLook = 16;
constexpr std::size_t kFarewellSize = 64;
// What libtermkey's start wrote (keypad transmit mode), undone.
constexpr std::string_view kKeypadOff = "\x1b[?1l\x1b>";

struct SavedModes {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  termios modes{};
};

// What the fatal-signal handler needs to put the sysop's terminal back. A
// handler reaches nothing but namespace-scope storage, so this is kept here;
// the farewell is held twice so that a signal in the middle of an update still
// finds a whole one.
struct Rescue {
  SavedModes display;
  SavedModes keyboard;
  std::array<std::array<char, kFarewellSize>, 2> farewell{};
  volatile std::sig_atomic_t farewellLength[2] = {0, 0};
  volatile std::sig_atomic_t current = 0;
};

Rescue rescue;

void Arm(SavedModes& slot, int fd) {
  if (tcgetattr(fd, &slot.modes) != 0) return;
  slot.fd = fd;
  slot.armed = 1;
}

void KeepFarewell(std::string_view bytes) {
  const int next = 1 - rescue.current;
  const std::size_t length = std::min(bytes.size(), kFarewellSize);
  std::copy_n(bytes.begin(), length, rescue.farewell[static_cast<std::size_t>(next)].begin());
  rescue.farewellLength[next] = static_cast<std::sig_atomic_t>(length);
  rescue.current = next;
}

void WriteNow(int fd, const char* bytes, std::size_t length) {
  [[maybe_unused]] const ssize_t written = write(fd, bytes, length);
}

// A key for the program, after an Esc when Alt was held (a terminal sends
// Alt-x as Esc x, and so does a sysop who types them quickly).
void AppendKey(std::deque<std::string>& keys, const TermKeyKey& key) {
  std::string dosKey = DosKey(key);
  if (dosKey.empty()) return;
  if ((key.modifiers & TERMKEY_KEYMOD_ALT) && dosKey[0] != '\0') keys.emplace_back("\x1b");
  keys.push_back(std::move(dosKey));
}

bool TerminalGone(int error) { return error != EINTR && error != EAGAIN && error != ENOMEM; }

}  // namespace

void PosixDisplay::Start() {
  if (active_ || !isatty(fd_)) return;
  Arm(rescue.display, fd_);
  painter_.Invalidate();
  Resized();
  active_ = true;
  if (ownScreen_) {
    Send(kOwnScreen);
    KeepFarewell(kOwnScreenFarewell);
  }
}

void PosixDisplay::Render(const Screen& screen) {
  if (!active_) return;
  if (TakeResizeSignal() && Resized()) painter_.Invalidate();
  Send(painter_.Paint(screen));
  // The farewell the signal handler would write, kept up to date only when it
  // changes: most pictures leave the cursor where it was, and on a screen of
  // its own it never changes.
  if (!ownScreen_ && painter_.TakeFarewellChange()) KeepFarewell(painter_.Farewell());
}

void PosixDisplay::Finish() {
  if (!active_) return;
  if (ownScreen_) {
    Send(kOwnScreenFarewell);
  } else {
    Send(painter_.Farewell());
  }
  active_ = false;
  rescue.display.armed = 0;
}

bool PosixDisplay::Resized() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return false;
  const bool changed = size.ws_row != rows_ || size.ws_col != columns_;
  rows_ = size.ws_row;
  columns_ = size.ws_col;
  painter_.SetTerminalSize(rows_, columns_);
  return changed;
}

// A terminal that fails a write has gone away: nothing more is shown.
void PosixDisplay::Send(std::string_view bytes) {
  if (bytes.empty() || WriteAll(fd_, bytes)) return;
  active_ = false;
  rescue.display.armed = 0;
}

void PosixKeyboard::Start() {
  if (termKey_ || closed_ || !isatty(fd_)) return;
  Arm(rescue.keyboard, fd_);
  termKey_ = termkey_new(fd_, kKeyboardFlags);
  if (!termKey_) rescue.keyboard.armed = 0;
}

void PosixKeyboard::Stop() {
  if (!termKey_) return;
  termkey_destroy(termKey_);  // writes the keypad mode off, restores the modes
  termKey_ = nullptr;
  rescue.keyboard.armed = 0;
}

std::string PosixKeyboard::ReadKey() {
  Pump();
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool PosixKeyboard::HasTerminal() const {
  return isatty(fd_) == 1;
}

int PosixKeyboard::Descriptor() const { return termKey_ && !closed_ ? fd_ : -1; }

bool PosixKeyboard::KeyWaiting() {
  if (termKey_) TakeDecodedKeys();
  return !keys_.empty();
}

void PosixKeyboard::AfterWait(short events) {
  waitFoundNothing_ = (events & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

double PosixKeyboard::SecondsUntilKeyDue() const {
  if (!termKey_ || partialSince_ < 0) return kNoKeyDue;
  const double wait = termkey_get_waittime(termKey_) / 1000.0;
  return std::max(0.0, partialSince_ + wait - clock_.Monotonic());
}

// Reads what the terminal has sent, without blocking (the descriptor is
// shared with the shell and stays blocking), and decodes it into keys.
void PosixKeyboard::Pump() {
  if (!termKey_) return;
  const bool quiet = std::exchange(waitFoundNothing_, false);
  for (int pass = 0; pass < kMaxReadsPerLook && !closed_ && !quiet; ++pass) {
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0) break;
    const TermKeyResult result = termkey_advisereadable(termKey_);
    undecoded_ = true;
    if (result == TERMKEY_RES_ERROR && TerminalGone(errno)) closed_ = true;
    TakeDecodedKeys();
    if (result != TERMKEY_RES_AGAIN) break;
  }
  TakeDecodedKeys();
}

// Moves every whole key out of libtermkey's buffer. A part of a key (an Esc
// that may begin a sequence) becomes a key of its own once libtermkey's wait
// has passed since it was first seen.
void PosixKeyboard::TakeDecodedKeys() {
  // Nothing new and no part of a key waiting: there is nothing to take.
  if (!undecoded_ && partialSince_ < 0) return;
  undecoded_ = false;
  TermKeyKey key{};
  while (true) {
    TermKeyResult result = termkey_getkey(termKey_, &key);
    if (result == TERMKEY_RES_AGAIN) {
      const double now = clock_.Monotonic();
      if (partialSince_ < 0) partialSince_ = now;
      if (now - partialSince_ < termkey_get_waittime(termKey_) / 1000.0) return;
      result = termkey_getkey_force(termKey_, &key);
    }
    if (result == TERMKEY_RES_EOF) closed_ = true;
    if (result != TERMKEY_RES_KEY) return;
    partialSince_ = -1;
    AppendKey(keys_, key);
  }
}

void RescueTerminalNow() {
  if (rescue.display.armed) {
    const int current = rescue.current;
    WriteNow(rescue.display.fd, rescue.farewell[static_cast<std::size_t>(current)].data(),
             static_cast<std::size_t>(rescue.farewellLength[current]));
    tcsetattr(rescue.display.fd, TCSANOW, &rescue.display.modes);
  }
  if (rescue.keyboard.armed) {
    WriteNow(rescue.keyboard.fd, kKeypadOff.data(), kKeypadOff.size());
    tcsetattr(rescue.keyboard.fd, TCSANOW, &rescue.keyboard.modes);
  }
}

}  // namespace platform::posix
