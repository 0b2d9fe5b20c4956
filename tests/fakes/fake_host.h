// SPDX-License-Identifier: MIT
// The test binding of every host service: an in-memory console, scripted keys
// and line bytes on a clock that only tests move, in-memory files, and a
// process end that throws ProgramEnded for the test to catch.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace fakes {

// Thrown by FakeProcess::End; only tests catch it.
struct ProgramEnded {
  int status;
};

class FakeClock : public platform::Clock {
 public:
  double now = 1000;              // monotonic seconds
  double timeOfDayAtZero = 43200;  // the time of day when `now` was 0
  double TimeOfDay() override;
  double Monotonic() override { return now; }
  std::string timestamp = "2026-05-01T12:00:00+02:00";
  std::string LocalTimestamp() override { return timestamp; }
  // Sets the time of day that reads now (for waits across midnight).
  void SetTimeOfDay(double seconds) { timeOfDayAtZero = seconds - now; }
};

// Something that arrives at a given moment of the fake clock.
struct Arrival {
  double at;
  std::string bytes;
};

class FakeDisplay : public platform::Display {
 public:
  bool started = false;
  bool shown = true;  // false: a display that reaches no terminal
  int renders = 0;
  platform::Screen last;  // the screen as last rendered
  // Called at each render, before it counts (a test looks at the caller's
  // side at that moment).
  std::function<void()> onRender;
  void Start() override { started = true; }
  bool Shown() const override { return shown; }
  void Render(const platform::Screen& screen) override {
    if (onRender) onRender();
    last = screen;
    ++renders;
  }
};

class FakeKeyboard : public platform::Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}
  bool started = false;
  bool terminal = true;      // a sysop terminal is there
  std::deque<Arrival> keys;  // each arrival is one key in its DOS form
  void Start() override { started = true; }
  std::string ReadKey() override;
  bool HasTerminal() const override { return terminal; }
  double NextArrival() const;

 private:
  FakeClock& clock_;
};

class FakeLine : public platform::SerialLine {
 public:
  explicit FakeLine(FakeClock& clock) : clock_(clock) {}
  std::deque<Arrival> incoming;  // bytes the caller sends, by arrival time
  std::string received;          // everything the door sent
  double hangUpAt = -1;          // carrier lost from this moment (if >= 0)
  int restores = 0;
  int purges = 0;
  // Bytes that Send accepts before the caller hangs up (-1: no limit).
  long sendLimit = -1;
  // A line that queues what is sent, as the host's lines do: Send keeps the
  // bytes in `queued`, and Flush (the waiter does it before each wait, the
  // process end before it ends) writes them to `received`.
  bool queues = false;
  std::string queued;

  bool CarrierLost() override;
  bool HasInput() override;
  int ReadByte() override;
  bool Send(std::string_view bytes) override;
  bool Flush() override;
  void Purge() override;
  void Restore() override {
    Flush();
    ++restores;
  }
  double NextArrival() const;

 private:
  FakeClock& clock_;
  std::string pending_;  // arrived and not yet read
  void TakeArrivals();
};

// Hands out one FakeLine for the connection or a device.
class FakeLines : public platform::SerialLines {
 public:
  explicit FakeLines(FakeClock& clock) : line(std::make_shared<FakeLine>(clock)) {}
  std::shared_ptr<FakeLine> line;
  bool connectionPresent = true;
  bool deviceNamed = true;  // the node directory holds a COMn entry
  std::int64_t socketHandle = -1;  // the one handle OpenSocket takes as a socket
  std::int64_t lentPortHandle = -1;  // the one handle OpenLentPort takes as a port
  std::string deviceError;  // non-empty: OpenDevice fails with it
  int connectionOpens = 0;
  int socketOpens = 0;
  int lentPortOpens = 0;
  std::int64_t lastSocket = -1;
  int deviceOpens = 0;
  int lastPort = 0;
  platform::LineSettings lastSettings;
  std::unique_ptr<platform::SerialLine> OpenConnection() override;
  bool DeviceNamed(int) override { return deviceNamed; }
  std::unique_ptr<platform::SerialLine> OpenSocket(std::int64_t handle) override;
  std::unique_ptr<platform::SerialLine> OpenLentPort(std::int64_t handle) override;
  std::unique_ptr<platform::SerialLine> OpenDevice(int port, const platform::LineSettings& settings,
                                                   std::string& error) override;
};

class FakeWaiter : public platform::Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeKeyboard& keyboard, FakeLines& lines)
      : clock_(clock), keyboard_(keyboard), lines_(lines) {}
  bool stopRequested = false;
  double stopAt = -1;  // a stop request arrives at this moment (if >= 0)
  long waits = 0;
  // Moves the clock on to the next arrival or by `seconds`, whichever is first.
  void WaitForInput(double seconds) override;
  bool StopRequested() override;

 private:
  FakeClock& clock_;
  FakeKeyboard& keyboard_;
  FakeLines& lines_;
};

// In-memory files by exact path; errors can be planted per path.
class FakeFileSystem : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, platform::FileError> failOnOpen;   // open/read fails
  std::map<std::string, platform::FileError> failOnWrite;  // writes fail
  std::vector<std::string> lockRequests;  // "S path" or "X path", in order
  // What was done to open record files, in order: "W path" a write, "U path"
  // the lock given up before the close, "F path" a flush; "N path" or
  // "L path" a file opened as shared by several machines or by one.
  std::vector<std::string> recordEvents;
  std::map<std::string, int> textReads;   // ReadTextLines calls per path
  // Called at each lock request, with the request as lockRequests has it
  // (a test plays another node holding the lock: moves the clock, hangs up).
  std::function<void(const std::string&)> onLock;
  std::string currentDirectory;           // what CurrentDirectory answers

  std::string CurrentDirectory() override { return currentDirectory; }
  platform::FileResult<std::vector<std::string>> ReadTextLines(const std::string& path) override;
  platform::FileError ReplaceFile(const std::string& path, std::string_view bytes) override;
  platform::FileError AppendLine(const std::string& path, std::string_view line) override;
  platform::FileResult<std::unique_ptr<platform::RecordFile>> OpenRecordFile(
      const std::string& path, platform::LockMode lock, double lockWaitSeconds,
      platform::ShareMode share) override;
};

class FakeProcess : public platform::Process {
 public:
  explicit FakeProcess(FakeLines& lines) : lines_(lines) {}
  std::vector<std::string> reported;
  int exits = 0;
  void ReportLine(std::string_view line) override { reported.emplace_back(line); }
  // What the line queued goes out on the way, as the host's end does.
  [[noreturn]] void End(int status) override {
    ++exits;
    lines_.line->Flush();
    throw ProgramEnded{status};
  }

 private:
  FakeLines& lines_;
};

// All of the above, wired into one platform::Host.
struct FakeHost {
  FakeClock clock;
  FakeDisplay display;
  platform::Console console{display};
  FakeKeyboard keyboard{clock};
  FakeLines lines{clock};
  FakeWaiter waiter{clock, keyboard, lines};
  FakeFileSystem files;
  FakeProcess process{lines};
  platform::Host host{console, keyboard, clock, waiter, files, lines, process};

  FakeLine& line() { return *lines.line; }
  // Schedules a local key or caller bytes `after` seconds from now.
  void Key(std::string key, double after = 0) { keyboard.keys.push_back({clock.now + after, std::move(key)}); }
  void Caller(std::string bytes, double after = 0) {
    line().incoming.push_back({clock.now + after, std::move(bytes)});
  }
};

}  // namespace fakes
