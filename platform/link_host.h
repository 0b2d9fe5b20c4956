// SPDX-License-Identifier: MIT
// The host services the wall link uses besides the file services: the
// calendar time for packet dates and message serials, read-only opens of
// another program's files under that program's lock, and the two output
// streams of a command-line program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

class Calendar {
 public:
  virtual ~Calendar() = default;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual std::int64_t UnixSeconds() = 0;
};

// Files that another program owns and changes, such as a tosser's message
// base: opened for reading only, never created.
class ForeignFiles {
 public:
  virtual ~ForeignFiles() = default;
  // Opens an existing file for reading alone (a missing file is kFileNotFound;
  // Write fails with kAccessDenied). With `lockFirstByte` a shared classic
  // record lock on byte 0 is held until the file is closed, the lock that
  // message-base tools take around a change; it is waited for at most
  // `lockWaitSeconds` (kFileBusy after that). The lock belongs to the
  // process: while it is held, the same file must not be opened again.
  virtual FileResult<std::unique_ptr<RecordFile>> OpenForReading(const std::string& path,
                                                                 bool lockFirstByte,
                                                                 double lockWaitSeconds) = 0;
};

// The files the wall link makes for itself, in the door directory and
// beside the tosser's packets.
class OwnFiles {
 public:
  virtual ~OwnFiles() = default;
  // Every file the program makes from now on, by any service, gets the
  // permissions `mode` (of 0666), whatever the umask.
  virtual void SetCreationMode(unsigned mode) = 0;
  // Gives an existing regular file the permissions `mode` where it has
  // others; a missing file is no failure.
  virtual FileError KeepMode(const std::string& path, unsigned mode) = 0;
  // Makes the file `path` holding `bytes`, never in the place of a file that
  // has the name: the bytes are written beside it under a name of a dot, its
  // name and six letters (which no tosser takes), pushed to the medium, and
  // then given its name only if no file has it. False when the name is
  // taken; then nothing is left behind.
  virtual FileResult<bool> CreateNew(const std::string& path, std::string_view bytes) = 0;
};

// Character sets of other systems' messages.
class Charsets {
 public:
  virtual ~Charsets() = default;
  // `bytes` in the character set `name` (as the C library names them:
  // "CP850", "ISO-8859-1", "UTF-8") as Unicode code points, a byte sequence
  // that is no character as U+FFFD; nothing when the set is unknown here.
  virtual std::optional<std::u32string> Decode(std::string_view name, std::string_view bytes) = 0;
};

// Standard output and standard error, one line at a time.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Line(std::string_view line) = 0;
  virtual void ErrorLine(std::string_view line) = 0;
};

struct LinkHost {
  FileSystem& files;
  ForeignFiles& foreign;
  Calendar& calendar;
  Output& output;
  OwnFiles& own;
  Charsets& charsets;
};

// The wall link's real host, owned, as MakeHost gives the other programs
// theirs: the binding of the operating system this build is for.
class LinkHostBinding {
 public:
  virtual ~LinkHostBinding() = default;
  virtual LinkHost& host() = 0;
};

std::unique_ptr<LinkHostBinding> MakeLinkHost();

}  // namespace platform
