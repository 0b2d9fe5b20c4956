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

// The link's own files over the fake files: CreateNew takes a free name only,
// and the permissions asked for are kept for the tests to look at.
class FakeOwnFiles : public platform::OwnFiles {
 public:
  explicit FakeOwnFiles(FakeFileSystem& files) : files_(files) {}
  unsigned creationMode = 0;           // 0 until set
  std::vector<std::string> modesKept;  // "path 640"
  void SetCreationMode(unsigned mode) override { creationMode = mode; }
  platform::FileError KeepMode(const std::string& path, unsigned mode) override;
  platform::FileResult<bool> CreateNew(const std::string& path, std::string_view bytes) override;

 private:
  FakeFileSystem& files_;
};

// UTF-8 and ISO-8859-1 only; the real sets are the host's (iconv).
class FakeCharsets : public platform::Charsets {
 public:
  std::optional<std::u32string> Decode(std::string_view name, std::string_view bytes) override;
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
  FakeOwnFiles own{files};
  FakeCharsets charsets;
  platform::LinkHost host{files, foreign, calendar, output, own, charsets};
};

}  // namespace fakes
