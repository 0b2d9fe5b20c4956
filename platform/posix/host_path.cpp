// SPDX-License-Identifier: MIT
#include "platform/posix/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/cp437.h"

namespace platform::posix {
namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// Calls `take` with the name of each entry of `directory` (empty for the
// working directory, or ending with a slash); false when it cannot be read
// to its end. The entries are read a kilobyte at a time into the stack, not
// through opendir(), whose 32 KiB buffer on the heap would cost every door
// that looks for a file in another letter case a page of memory of its own.
// Not inlined: the buffer is on the stack only while a directory is read.
template <typename Take>
[[gnu::noinline]] bool ForEachEntryName(const std::string& directory, Take&& take) {
  const int fd = open(directory.empty() ? "." : directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(dirent64) char buffer[1024];
  ssize_t got = 0;
  while ((got = getdents64(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      take(entry->d_name);
      at += entry->d_reclen;
    }
  }
  close(fd);
  return got == 0;
}

// A name as the setup utility stores it (CP437: é is 82h) written as the
// host's file names are, in UTF-8. ASCII stays as it is.
std::string Cp437NameAsUtf8(std::string_view name) {
  std::string utf8;
  for (char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
    } else {
      AppendUtf8(utf8, Cp437Glyph(byte));
    }
  }
  return utf8;
}

// The entry of `directory` (empty, or ending with a slash) that answers to
// `name`, taken both as the bytes given and as their CP437 text in UTF-8: the
// exact name when it exists, else the only entry that differs from it in
// letter case alone. Empty when there is none or more than one.
// `exactMissing` says that the exact name is already known not to be there;
// `none` is set when the directory was listed and no entry answered at all.
std::string MatchEntry(const std::string& directory, std::string_view name, bool exactMissing,
                       bool& none) {
  const std::string utf8 = Cp437NameAsUtf8(name);
  if (!exactMissing && EntryExists(directory + std::string(name))) return std::string(name);
  // An ASCII name has no second form to look for.
  if (utf8 != name && EntryExists(directory + utf8)) return utf8;
  std::string found;
  int matches = 0;
  const bool listed = ForEachEntryName(directory, [&](std::string_view entry) {
    if (SameIgnoringCase(entry, name) || SameIgnoringCase(entry, utf8)) {
      found = entry;
      ++matches;
    }
  });
  if (!listed) return {};
  none = matches == 0;
  return matches == 1 ? found : std::string();
}

}  // namespace

FileResult<std::string> HostPath(std::string_view dosPath) {
  if (dosPath.empty() || dosPath.find('\0') != std::string_view::npos) {
    return {{}, FileError::kBadFileName};
  }
  const bool hasDrive = dosPath.size() >= 2 && IsLetter(dosPath[0]) && dosPath[1] == ':';
  if (hasDrive) dosPath.remove_prefix(2);
  std::string path;
  for (char c : dosPath) path.push_back(c == '\\' ? '/' : c);
  // The drive's root: "C:\NATTER" and "C:NATTER" both name /NATTER.
  if (hasDrive && (path.empty() || path.front() != '/')) path.insert(path.begin(), '/');
  return {path};
}

std::string MatchCase(const std::string& hostPath) { return MatchCaseLooking(hostPath).path; }

MatchedName MatchCaseLooking(const std::string& hostPath) {
  struct stat status {};
  if (lstat(hostPath.c_str(), &status) == 0) return {hostPath, true, status.st_mode};
  // Only a name that is not there can be absent: one too long, or behind a
  // directory that cannot be searched, fails for reasons of its own.
  const bool notThere = errno == ENOENT;
  MatchedName matched;
  std::string& resolved = matched.path;
  bool matching = true;  // false from the first component that has no match
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = hostPath.find('/', start);
    const std::size_t end = slash == std::string::npos ? hostPath.size() : slash;
    const std::string_view component = std::string_view(hostPath).substr(start, end - start);
    std::string name;
    if (matching && !component.empty() && component != "." && component != "..") {
      // The whole path as given was looked for first: the last component,
      // under directories all named as given, is known to be missing.
      const bool last = slash == std::string::npos;
      const bool asGiven = last && hostPath.compare(0, start, resolved) == 0;
      bool none = false;
      name = MatchEntry(resolved, component, asGiven, none);
      matching = !name.empty();
      matched.absent = last && none && notThere;
    }
    resolved += name.empty() ? std::string(component) : name;
    if (slash == std::string::npos) break;
    resolved.push_back('/');
    start = slash + 1;
  }
  return matched;
}

}  // namespace platform::posix
