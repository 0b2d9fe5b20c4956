// SPDX-License-Identifier: MIT
#include "platform/windows/windows_wall_host.h"

#include <windows.h>

#include <cmath>
#include <ctime>

#include "platform/windows/console_control.h"

namespace platform::windows {
namespace {

// Writes a line and CR LF to a standard handle: as characters to a console,
// as bytes to anything else.
void WriteLine(DWORD which, std::string_view line) {
  HANDLE handle = GetStdHandle(which);
  // GetStdHandle gives null when the process has no such stream and INVALID_HANDLE_VALUE on
  // failure; the line is then dropped silently.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const std::string bytes = std::string(line) + "\r\n";
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only on a console handle, so the call serves as the test and the mode
  // itself goes unused.
  if (GetConsoleMode(handle, &mode)) {
    // The first call only measures. Since the length is passed explicitly, no terminating null is
    // counted: "é" with CR LF is 4 bytes but 3 wide characters.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        size);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The directory part of a DOS path, "." for a bare name.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  // The separator stays, so "\CONVERS.TXT" gives "\" and not an empty string.
  if (slash != std::string::npos) return path.substr(0, slash + 1);
  // "C:CONVERS.TXT" gives "C:", the current directory of that drive.
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return ".";
}

}  // namespace

std::int64_t WindowsCalendar::UnixSeconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

void WindowsWallOutput::Line(std::string_view line) {
  WriteLine(STD_OUTPUT_HANDLE, line);
}
void WindowsWallOutput::ErrorLine(std::string_view line) {
  WriteLine(STD_ERROR_HANDLE, line);
}

bool WindowsWallOutput::ColourTerminal() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) {
    return false;
  }
  // SetConsoleMode fails on a console that cannot take the sequences, which makes the answer
  // false; on success the mode stays on for the lines that follow.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(output,
                        mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

WindowsFileWatcher::~WindowsFileWatcher() {
  if (change_ != nullptr) FindCloseChangeNotification(change_);
}

FileError WindowsFileWatcher::Watch(const std::string& path) {
  const std::wstring directory = WidePath(DirectoryOf(path));
  // DirectoryOf never returns an empty string, so an empty result here comes from the conversion.
  if (directory.empty()) return FileError::kBadFileName;
  InstallControlHandler();
  HANDLE change = FindFirstChangeNotificationW(
      directory.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
  if (change == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND
               ? FileError::kPathNotFound
               : FileError::kFileError;
  }
  // Stored only after success, so the destructor's null test is enough and INVALID_HANDLE_VALUE
  // never reaches it.
  change_ = change;
  return FileError::kNone;
}

FileWatcher::Event WindowsFileWatcher::Wait(double timeoutSeconds) {
  if (StopSignalled()) return Event::kStopped;
  // A negative timeout waits without limit. Rounding up turns 0.0004 seconds into 1 ms; cutting it
  // to 0 would make the caller's loop spin.
  const DWORD timeout =
      timeoutSeconds < 0 ? INFINITE : static_cast<DWORD>(std::ceil(timeoutSeconds * 1000));
  // The stop event comes first because the lowest signalled index is the one reported, so a stop
  // wins over a simultaneous change.
  HANDLE handles[2] = {StopEvent(), change_};
  const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, timeout);
  if (StopSignalled() || woken == WAIT_OBJECT_0) return Event::kStopped;
  // The notification is armed again for the next change.
  if (woken == WAIT_OBJECT_0 + 1) FindNextChangeNotification(change_);
  // A timeout also ends here, as does a change to another file in the directory, so kChanged does
  // not prove that the watched file differs.
  return Event::kChanged;
}

}  // namespace platform::windows

namespace platform {

std::unique_ptr<WallHostBinding> MakeWallHost() {
  return std::make_unique<windows::WindowsWallHost>();
}

}  // namespace platform
