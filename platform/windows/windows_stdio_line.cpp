// SPDX-License-Identifier: MIT
#include "platform/windows/windows_stdio_line.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/windows/console_control.h"
#include "platform/windows/windows_clock.h"

namespace platform::windows {

namespace {

constexpr DWORD kReadChunk = 4096;
// The reader stops reading while this much waits to be taken, so that a
// flood stays in the pipe.
constexpr std::size_t kMostKept = 64 * 1024;

bool Open(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console modes the visit changed, for every way out.
struct SavedConsole {
  std::atomic<HANDLE> input{nullptr};
  std::atomic<DWORD> inputMode{0};
  std::atomic<HANDLE> output{nullptr};
  std::atomic<DWORD> outputMode{0};
};
SavedConsole savedConsole;

void MakeConsoleRaw(HANDLE input, HANDLE output) {
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) {
    savedConsole.inputMode.store(mode);
    savedConsole.input.store(input);
    SetConsoleMode(input, ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_EXTENDED_FLAGS);
  }
  if (GetConsoleMode(output, &mode)) {
    savedConsole.outputMode.store(mode);
    savedConsole.output.store(output);
    SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                               DISABLE_NEWLINE_AUTO_RETURN);
  }
}

// What the reader thread and the line share. The thread may outlive the
// line (a read that cannot be cancelled), so both hold it.
struct Shared {
  std::mutex mutex;
  std::condition_variable room;
  std::string bytes;
  bool ended = false;      // end of input or an error: the caller left
  bool closing = false;    // the line is gone: the reader stops
  HANDLE ready = nullptr;  // set while bytes or the end wait to be seen
  ~Shared() { CloseHandle(ready); }
};

struct ReaderStart {
  std::shared_ptr<Shared> shared;
  HANDLE input;
};

void ReadInput(const std::shared_ptr<Shared>& shared, HANDLE input) {
  char chunk[kReadChunk];
  while (true) {
    {
      std::unique_lock lock(shared->mutex);
      shared->room.wait(lock, [&] { return shared->closing || shared->bytes.size() < kMostKept; });
      if (shared->closing) return;
    }
    DWORD got = 0;
    const BOOL done = ReadFile(input, chunk, sizeof chunk, &got, nullptr);
    std::lock_guard lock(shared->mutex);
    if (shared->closing) return;
    if (done && got > 0) {
      shared->bytes.append(chunk, got);
    } else if (!done || GetFileType(input) != FILE_TYPE_CHAR) {
      // A console read of nothing is not the end of input; a pipe's is.
      shared->ended = true;
    }
    SetEvent(shared->ready);
    if (shared->ended) return;
  }
}

DWORD WINAPI RunReader(void* start) {
  const std::unique_ptr<ReaderStart> owned(static_cast<ReaderStart*>(start));
  ReadInput(owned->shared, owned->input);
  return 0;
}

class StdioLine : public SerialLine {
 public:
  StdioLine(HandleRegistry& registry, HANDLE input, HANDLE output)
      : registry_(registry), output_(output), shared_(std::make_shared<Shared>()) {
    shared_->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    registry_.Watch(shared_->ready);
    auto* start = new ReaderStart{shared_, input};
    reader_ = CreateThread(nullptr, 0, RunReader, start, 0, nullptr);
    if (reader_ == nullptr) {
      delete start;
      lost_ = true;
      SetEvent(shared_->ready);
    }
  }
  ~StdioLine() override {
    registry_.Unwatch(shared_->ready);
    {
      std::lock_guard lock(shared_->mutex);
      shared_->closing = true;
    }
    shared_->room.notify_all();
    // A read that is waiting for input is cut short; one that cannot be is
    // left to the process's end, holding its own share of the state.
    if (reader_ != nullptr) {
      CancelSynchronousIo(reader_);
      CloseHandle(reader_);
    }
    RestoreStdioConsole();
  }
  StdioLine(const StdioLine&) = delete;
  StdioLine& operator=(const StdioLine&) = delete;

  bool CarrierLost() override {
    Take();
    return lost_ && next_ >= kept_.size();
  }

  bool HasInput() override {
    if (next_ < kept_.size()) return true;
    Take();
    return next_ < kept_.size();
  }

  int ReadByte() override {
    if (!HasInput()) return -1;
    return static_cast<unsigned char>(kept_[next_++]);
  }

  bool Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      if (lost_ || StopSignalled()) return false;
      DWORD written = 0;
      const DWORD length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
      if (!WriteFile(output_, bytes.data(), length, &written, nullptr)) {
        lost_ = true;              // the pipe is broken: nobody reads any more
        SetEvent(shared_->ready);  // every wait returns at once from now on
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  void Purge() override {
    kept_.clear();
    next_ = 0;
    Take();
    kept_.clear();
    next_ = 0;
  }

  void Restore() override { RestoreStdioConsole(); }

 private:
  // Moves what the reader has into the line's own buffer.
  void Take() {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->bytes.empty()) {
      kept_.erase(0, next_);
      next_ = 0;
      kept_ += shared_->bytes;
      shared_->bytes.clear();
      shared_->room.notify_all();
    }
    if (shared_->ended) lost_ = true;
    // Signalled again by the next bytes; the end stays signalled, as a
    // hang-up stays readable.
    if (!shared_->ended) ResetEvent(shared_->ready);
  }

  HandleRegistry& registry_;
  HANDLE output_;
  std::shared_ptr<Shared> shared_;
  HANDLE reader_ = nullptr;
  std::string kept_;
  std::size_t next_ = 0;
  bool lost_ = false;
};

// Decided once, before the program opens a handle of its own.
const bool standardHandlesOpen =
    Open(GetStdHandle(STD_INPUT_HANDLE)) && Open(GetStdHandle(STD_OUTPUT_HANDLE));

}  // namespace

bool StandardHandlesOpen() {
  return standardHandlesOpen;
}

std::unique_ptr<SerialLine> OpenStdioLine(HandleRegistry& registry) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!StandardHandlesOpen() || !Open(input) || !Open(output)) return nullptr;
  RestoreStdioConsole();
  MakeConsoleRaw(input, output);
  return std::make_unique<StdioLine>(registry, input, output);
}

void RestoreStdioConsole() {
  if (HANDLE input = savedConsole.input.exchange(nullptr)) {
    SetConsoleMode(input, savedConsole.inputMode.load());
  }
  if (HANDLE output = savedConsole.output.exchange(nullptr)) {
    SetConsoleMode(output, savedConsole.outputMode.load());
  }
}

}  // namespace platform::windows
