// SPDX-License-Identifier: MIT
// The test binding of the wall link's host: a calendar that tests set,
// read-only opens over the fake files, and the two streams kept as lines.
#pragma once

#include <string>
#include <vector>

#include "platform/link_host.h"
#include "tests/fakes/fake_host.h"

namespace fakes {

class FakeCalendar : public platform::Calendar {
 public:
  std::int64_t seconds = 1798000000;  // 2026-12-23
  std::int64_t UnixSeconds() override { return seconds; }
};

// Opens the fake files for reading; the byte-0 lock is recorded as "B path".
class FakeForeignFiles : public platform::ForeignFiles {
 public:
  explicit FakeForeignFiles(FakeFileSystem& files) : files_(files) {}
  std::vector<std::string> lockRequests;
  platform::FileResult<std::unique_ptr<platform::RecordFile>> OpenForReading(
      const std::string& path, bool lockFirstByte, double lockWaitSeconds) override;

 private:
  FakeFileSystem& files_;
};

class FakeOutput : public platform::Output {
 public:
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  void Line(std::string_view line) override { lines.emplace_back(line); }
  void ErrorLine(std::string_view line) override { errors.emplace_back(line); }
};

struct FakeLinkHost {
  FakeFileSystem files;
  FakeForeignFiles foreign{files};
  FakeCalendar calendar;
  FakeOutput output;
  platform::LinkHost host{files, foreign, calendar, output};
};

}  // namespace fakes
