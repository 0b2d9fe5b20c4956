// SPDX-License-Identifier: MIT
// A fresh directory per test on Windows, removed with everything in it
// afterwards; the helpers that put bytes into its files come along.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/fixtures/file_bytes.h"

namespace tests {

class WindowsTempDir {
 public:
  WindowsTempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
      const std::filesystem::path candidate =
          base / ("natter-" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
      if (CreateDirectoryW(candidate.wstring().c_str(), nullptr)) {
        path_ = candidate.string();
        return;
      }
    }
  }
  ~WindowsTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WindowsTempDir(const WindowsTempDir&) = delete;
  WindowsTempDir& operator=(const WindowsTempDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the directory, with a backslash as a DOS path has it.
  std::string operator/(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace tests
