// SPDX-License-Identifier: MIT
#include "tests/fakes/fake_host.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace fakes {

namespace {

// Keyboard, line, waiter and files for tests, held in memory and run on one simulated clock. Input
// is queued with arrival times and can be read once the clock has reached them; WaitForInput moves
// the clock to the next event, so no real time passes. The ways to open a line hand out proxies to
// one shared FakeLine, and record files work on the strings of their FakeFileSystem, which logs
// locks, writes and flushes. kNever is the arrival time of an empty queue: infinity drops out of
// every std::min.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Forwards to a FakeLine that the test keeps, so it can look at it afterwards.
class LineProxy : public platform::SerialLine {
 public:
  explicit LineProxy(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
  bool CarrierLost() override { return line_->CarrierLost(); }
  bool HasInput() override { return line_->HasInput(); }
  int ReadByte() override { return line_->ReadByte(); }
  bool Send(std::string_view bytes) override { return line_->Send(bytes); }
  bool Flush() override { return line_->Flush(); }
  void Purge() override { line_->Purge(); }
  void Restore() override { line_->Restore(); }

 private:
  // Shared ownership: destroying the proxy leaves the line and what it received to its other
  // holders.
  std::shared_ptr<FakeLine> line_;
};

// A record file over a string held by the FakeFileSystem.
class FakeRecordFile : public platform::RecordFile {
 public:
  FakeRecordFile(FakeFileSystem& files, std::string path, bool network)
      : files_(files), path_(std::move(path)), network_(network) {}
  platform::FileResult<std::string> Read(std::uint64_t offset, std::size_t length) override {
    const std::string& data = files_.files[path_];
    // A read past the end is no error and is not cut short: 80 bytes at offset 40 of a 100-byte
    // file give 60 bytes of data and 20 NULs.
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
      if (offset + i < data.size()) bytes[i] = data[static_cast<std::size_t>(offset + i)];
    }
    return {bytes};
  }
  platform::FileError Write(std::uint64_t offset, std::string_view bytes) override {
    // Checked before anything is logged or changed, so a failed write leaves no event and the old
    // contents.
    if (auto it = files_.failOnWrite.find(path_); it != files_.failOnWrite.end()) return it->second;
    files_.recordEvents.push_back("W " + path_);
    std::string& data = files_.files[path_];
    // A write beyond the end fills the gap with NULs: 80 bytes at offset 160 of an empty file make
    // it 240 long.
    if (data.size() < offset + bytes.size()) {
      data.resize(static_cast<std::size_t>(offset + bytes.size()), '\0');
    }
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
    return platform::FileError::kNone;
  }
  platform::FileError Flush() override {
    files_.recordEvents.push_back("F " + path_);
    return platform::FileError::kNone;
  }
  // Never waits or fails; it only notes the request, and kNone is not even noted.
  platform::FileError Lock(platform::LockMode mode, double) override {
    if (mode != platform::LockMode::kNone) {
      files_.lockRequests.push_back((mode == platform::LockMode::kShared ? "S " : "X ") + path_);
      // The hook runs before Lock returns, so changes it makes to the files are seen by the
      // caller's next read.
      if (files_.onLock) files_.onLock(files_.lockRequests.back());
    }
    return platform::FileError::kNone;
  }
  void Unlock() override { files_.recordEvents.push_back("U " + path_); }
  platform::FileResult<std::uint64_t> Size() override { return {files_.files[path_].size()}; }
  bool OnNetworkShare() const override { return network_; }

 private:
  // A reference, so the file system must outlive each record file it opened.
  FakeFileSystem& files_;
  std::string path_;
  bool network_;
};

}  // namespace

// Wraps at midnight: a start of 86390 seconds and a clock of 20 give 10.
double FakeClock::TimeOfDay() { return std::fmod(timeOfDayAtZero + now, 86400.0); }

std::string FakeKeyboard::ReadKey() {
  // Only the front is looked at, so keys must be queued in order of arrival; an empty string means
  // no key yet.
  if (keys.empty() || keys.front().at > clock_.now) return {};
  std::string key = std::move(keys.front().bytes);
  keys.pop_front();
  return key;
}

double FakeKeyboard::NextArrival() const { return keys.empty() ? kNever : keys.front().at; }

// Joins every chunk that is due into pending_, so that ReadByte can take single bytes across chunk
// borders.
void FakeLine::TakeArrivals() {
  while (!incoming.empty() && incoming.front().at <= clock_.now) {
    pending_ += incoming.front().bytes;
    incoming.pop_front();
  }
}

// A negative hangUpAt means the caller stays; once the time is reached, the carrier remains lost.
bool FakeLine::CarrierLost() { return hangUpAt >= 0 && clock_.now >= hangUpAt; }

bool FakeLine::HasInput() {
  TakeArrivals();
  return !pending_.empty();
}

int FakeLine::ReadByte() {
  TakeArrivals();
  if (pending_.empty()) return -1;
  // Through unsigned char, so that byte FFh returns 255 and not the -1 that means no input.
  const auto byte = static_cast<unsigned char>(pending_.front());
  pending_.erase(0, 1);
  return byte;
}

bool FakeLine::Send(std::string_view bytes) {
  // While queueing, sendLimit is not touched; it takes effect when Flush sends the bytes.
  if (queues) {
    if (CarrierLost()) return false;
    queued.append(bytes);
    return true;
  }
  for (char byte : bytes) {
    if (CarrierLost()) return false;
    // The limit counts bytes, and a negative one means no limit. With 3 left, sending five bytes
    // delivers three, then hangs up at the current time and returns false.
    if (sendLimit == 0) {
      hangUpAt = clock_.now;
      return false;
    }
    if (sendLimit > 0) --sendLimit;
    received.push_back(byte);
  }
  return true;
}

bool FakeLine::Flush() {
  if (!queues) return true;
  // Emptied before sending, so bytes that a lost carrier stops are dropped and not tried again.
  const std::string bytes = std::move(queued);
  queued.clear();
  queues = false;  // written as a line that does not queue writes them
  const bool sent = Send(bytes);
  queues = true;
  return sent;
}

void FakeLine::Purge() {
  ++purges;
  // Bytes already due are moved in first and so discarded too; later arrivals stay queued.
  TakeArrivals();
  pending_.clear();
}

double FakeLine::NextArrival() const {
  double next = incoming.empty() ? kNever : incoming.front().at;
  // A hang-up already past is left out, or the waiter's clock could never move beyond it.
  if (hangUpAt >= 0 && hangUpAt > clock_.now) next = std::min(next, hangUpAt);
  return next;
}

std::unique_ptr<platform::SerialLine> FakeLines::OpenConnection() {
  ++connectionOpens;
  if (!connectionPresent) return nullptr;
  return std::make_unique<LineProxy>(line);
}

std::unique_ptr<platform::SerialLine> FakeLines::OpenSocket(std::int64_t handle) {
  ++socketOpens;
  lastSocket = handle;
  // A negative socketHandle therefore matches nothing, and every attempt to open a socket is
  // refused.
  if (handle < 0 || handle != socketHandle) return nullptr;
  return std::make_unique<LineProxy>(line);
}

std::unique_ptr<platform::SerialLine> FakeLines::OpenLentPort(std::int64_t handle) {
  ++lentPortOpens;
  if (handle < 0 || handle != lentPortHandle) return nullptr;
  return std::make_unique<LineProxy>(line);
}

std::unique_ptr<platform::SerialLine> FakeLines::OpenDevice(int port,
                                                            const platform::LineSettings& settings,
                                                            std::string& error) {
  ++deviceOpens;
  lastPort = port;
  lastSettings = settings;
  // The attempt, port and settings are recorded even when the opening is made to fail.
  if (!deviceError.empty()) {
    error = deviceError;
    return nullptr;
  }
  return std::make_unique<LineProxy>(line);
}

void FakeWaiter::WaitForInput(double seconds) {
  // Counts calls, not seconds, so a loop that never ends throws instead of hanging the test.
  if (++waits > 10'000'000) throw std::runtime_error("the program waited forever");
  // What the program sent goes out before it sleeps, as the host's waiter does.
  lines_.line->Flush();
  double next = std::min(keyboard_.NextArrival(), lines_.line->NextArrival());
  if (stopAt >= 0 && stopAt > clock_.now) next = std::min(next, stopAt);
  const double until = clock_.now + std::max(seconds, 0.0);
  // The clock never runs back. At 10 with a wait of 5, a key due at 12 gives 12, one due at 20
  // gives 15, and one due at 8 leaves it at 10.
  clock_.now = std::max(clock_.now, std::min(next, until));
}

bool FakeWaiter::StopRequested() { return stopRequested || (stopAt >= 0 && clock_.now >= stopAt); }

platform::FileResult<std::vector<std::string>> FakeFileSystem::ReadTextLines(
    const std::string& path) {
  ++textReads[path];
  if (auto it = failOnOpen.find(path); it != failOnOpen.end()) return {{}, it->second};
  auto it = files.find(path);
  if (it == files.end()) return {{}, platform::FileError::kFileNotFound};
  std::vector<std::string> lines;
  // Text ends at the first Ctrl-Z, as in DOS text files; without one, find gives npos and substr
  // takes everything.
  std::string text = it->second.substr(0, it->second.find('\x1a'));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A CR goes only when an LF follows it: "A\r\nB\r" gives "A" and "B\r".
    if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // A final LF adds no empty line, since start then equals the size and the loop ends.
    start = end + 1;
  }
  return {lines};
}

platform::FileError FakeFileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
  if (auto it = failOnWrite.find(path); it != failOnWrite.end()) return it->second;
  files[path] = std::string(bytes);
  return platform::FileError::kNone;
}

platform::FileError FakeFileSystem::AppendLine(const std::string& path, std::string_view line) {
  if (auto it = failOnWrite.find(path); it != failOnWrite.end()) return it->second;
  // Creates the file when it is missing, and ends the line with LF alone.
  files[path] += std::string(line) + "\n";
  return platform::FileError::kNone;
}

platform::FileResult<std::unique_ptr<platform::RecordFile>> FakeFileSystem::OpenRecordFile(
    const std::string& path, platform::LockMode lock, double lockWaitSeconds,
    platform::ShareMode share) {
  if (auto it = failOnOpen.find(path); it != failOnOpen.end()) return {nullptr, it->second};
  if (path.find('\0') != std::string::npos) return {nullptr, platform::FileError::kBadFileName};
  // Opening creates a missing file as empty and leaves an existing one as it is.
  files.try_emplace(path);
  if (share != platform::ShareMode::kAuto) {
    recordEvents.push_back((share == platform::ShareMode::kNetwork ? "N " : "L ") + path);
  }
  auto file = std::make_unique<FakeRecordFile>(*this, path, share == platform::ShareMode::kNetwork);
  // The result can be ignored because this Lock has no failing path; the call is there to log the
  // request and run the hook.
  file->Lock(lock, lockWaitSeconds);
  return {std::move(file)};
}

}  // namespace fakes
