#include "platform/posix/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>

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

// The entry of `directory` (empty, or ending with a slash) that answers to
// `name`: the exact name when it exists, else the only entry that differs from
// it in letter case alone. Empty when there is none or more than one.
std::string MatchEntry(const std::string& directory, std::string_view name) {
  std::string exact = directory + std::string(name);
  if (EntryExists(exact)) return std::string(name);
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return {};
  std::string found;
  int matches = 0;
  while (const dirent* entry = readdir(listing)) {
    if (SameIgnoringCase(entry->d_name, name)) {
      found = entry->d_name;
      ++matches;
    }
  }
  closedir(listing);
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

std::string MatchCase(const std::string& hostPath) {
  if (EntryExists(hostPath)) return hostPath;
  std::string resolved;
  bool matching = true;  // false from the first component that has no match
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = hostPath.find('/', start);
    const std::size_t end = slash == std::string::npos ? hostPath.size() : slash;
    const std::string_view component = std::string_view(hostPath).substr(start, end - start);
    std::string name;
    if (matching && !component.empty() && component != "." && component != "..") {
      name = MatchEntry(resolved, component);
      matching = !name.empty();
    }
    resolved += name.empty() ? std::string(component) : name;
    if (slash == std::string::npos) break;
    resolved.push_back('/');
    start = slash + 1;
  }
  return resolved;
}

}  // namespace platform::posix
