// SPDX-License-Identifier: MIT
#include "platform/windows/windows_files.h"

#include <windows.h>
// windows.h names its own ReplaceFile with a macro.
#undef ReplaceFile

#include <atomic>
#include <cstdint>
#include <limits>

#include "platform/windows/windows_clock.h"

namespace platform::windows {
namespace {

// While a lock is awaited, each overlapped request is given this long before
// it is cancelled and made again, so that the deadline is seen. Wine does not
// queue an overlapped lock request that has to wait, so the request made
// again is also what hands the lock over there; Windows completes a waiting
// request the moment the lock is free.
constexpr DWORD kLockTickMilliseconds = 20;

// One write of a file is at most this much at a time (WriteFile's count is
// 32 bits).
constexpr std::size_t kLargestTransfer = 1u << 30;

FileError ErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FileError::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return FileError::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return FileError::kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return FileError::kBadFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileError::kTooManyOpenFiles;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
    case ERROR_SEEK:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
      return FileError::kDeviceError;
    default:
      return FileError::kFileError;
  }
}

FileError LastError() {
  return ErrorOf(GetLastError());
}

// An open handle, closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

OVERLAPPED At(std::uint64_t offset, HANDLE event) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  overlapped.hEvent = event;
  return overlapped;
}

// One read or write at `offset` on a handle opened for overlapped use,
// waited for to its end: the bytes moved, or the failure.
FileResult<DWORD> Transfer(HANDLE file, HANDLE event, std::uint64_t offset, void* buffer,
                           DWORD length, bool write) {
  OVERLAPPED overlapped = At(offset, event);
  ResetEvent(event);
  const BOOL done = write ? WriteFile(file, buffer, length, nullptr, &overlapped)
                          : ReadFile(file, buffer, length, nullptr, &overlapped);
  if (!done && GetLastError() != ERROR_IO_PENDING) {
    if (!write && GetLastError() == ERROR_HANDLE_EOF) return {0};
    return {0, LastError()};
  }
  DWORD moved = 0;
  if (!GetOverlappedResult(file, &overlapped, &moved, TRUE)) {
    if (!write && GetLastError() == ERROR_HANDLE_EOF) return {0};
    return {0, LastError()};
  }
  return {moved};
}

// Makes one lock request over the whole range and waits for it at most one
// tick: true when the lock is held. A request still waiting is cancelled,
// and what became of it is waited for, since the lock may have been granted
// just then.
FileResult<bool> RequestLock(HANDLE file, HANDLE event, DWORD flags) {
  OVERLAPPED overlapped = At(0, event);
  // Marked pending first: Wine leaves a request that has to wait untouched
  // and never completes it, which must not read as granted.
  overlapped.Internal = static_cast<ULONG_PTR>(STATUS_PENDING);
  ResetEvent(event);
  if (LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &overlapped)) return {true};
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) return {false};
  if (error != ERROR_IO_PENDING) return {false, ErrorOf(error)};
  if (WaitForSingleObject(event, kLockTickMilliseconds) == WAIT_OBJECT_0 &&
      HasOverlappedIoCompleted(&overlapped)) {
    DWORD ignored = 0;
    return {GetOverlappedResult(file, &overlapped, &ignored, FALSE) != FALSE};
  }
  if (!CancelIoEx(file, &overlapped)) {
    // Nothing left to cancel: completed meanwhile, or never queued (Wine).
    if (!HasOverlappedIoCompleted(&overlapped)) return {false};
  }
  DWORD ignored = 0;
  return {GetOverlappedResult(file, &overlapped, &ignored, TRUE) != FALSE};
}

// Takes the lock at once when it is free, otherwise waits for it at most
// `waitSeconds`.
FileError TakeLock(HANDLE file, HANDLE event, LockMode mode, double waitSeconds) {
  const DWORD exclusive = mode == LockMode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  const FileResult<bool> now = RequestLock(file, event, exclusive | LOCKFILE_FAIL_IMMEDIATELY);
  if (!now.ok()) return now.error;
  if (now.value) return FileError::kNone;
  if (waitSeconds <= 0) return FileError::kFileBusy;
  const double deadline = MonotonicSeconds() + waitSeconds;
  while (MonotonicSeconds() < deadline) {
    const FileResult<bool> taken = RequestLock(file, event, exclusive);
    if (!taken.ok()) return taken.error;
    if (taken.value) return FileError::kNone;
  }
  return FileError::kFileBusy;
}

class WindowsRecordFile : public RecordFile {
 public:
  WindowsRecordFile(HANDLE file, HANDLE event, bool readOnly)
      : file_(file), event_(event), readOnly_(readOnly) {}
  // Closing the handle releases its lock too.
  ~WindowsRecordFile() override = default;

  FileError Lock(LockMode mode, double waitSeconds) override {
    if (mode == LockMode::kNone) return FileError::kNone;
    if (mode == LockMode::kExclusive && readOnly_) return FileError::kAccessDenied;
    const FileError error = TakeLock(file_.get(), event_.get(), mode, waitSeconds);
    // The lock is held from now until Unlock or the close.
    if (error == FileError::kNone) locked_ = true;
    return error;
  }

  FileResult<std::string> Read(std::uint64_t offset, std::size_t length) override {
    if (length > kLargestTransfer || offset > std::numeric_limits<std::uint64_t>::max() - length) {
      return {{}, FileError::kFileError};
    }
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      const FileResult<DWORD> got =
          Transfer(file_.get(), event_.get(), offset + done, bytes.data() + done,
                   static_cast<DWORD>(length - done), false);
      if (!got.ok()) return {{}, got.error};
      if (got.value == 0) break;  // the end of the file: the rest stays zero bytes
      done += got.value;
    }
    return {bytes};
  }

  FileError Write(std::uint64_t offset, std::string_view bytes) override {
    if (readOnly_) return FileError::kAccessDenied;
    if (bytes.size() > kLargestTransfer) return FileError::kFileError;
    std::size_t done = 0;
    while (done < bytes.size()) {
      // WriteFile only reads the buffer.
      char* from = const_cast<char*>(bytes.data()) + done;
      const FileResult<DWORD> put = Transfer(file_.get(), event_.get(), offset + done, from,
                                             static_cast<DWORD>(bytes.size() - done), true);
      if (!put.ok()) return put.error;
      if (put.value == 0) return FileError::kDeviceError;
      done += put.value;
    }
    return FileError::kNone;
  }

  FileError Flush() override {
    if (readOnly_ || FlushFileBuffers(file_.get())) return FileError::kNone;
    return LastError();
  }

  // Gives the lock up at once, so that the next node need not wait for this
  // one's flush.
  void Unlock() override {
    if (!locked_) return;
    OVERLAPPED whole = At(0, event_.get());
    UnlockFileEx(file_.get(), 0, MAXDWORD, MAXDWORD, &whole);
    locked_ = false;
  }

  FileResult<std::uint64_t> Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.get(), &size)) return {0, LastError()};
    return {static_cast<std::uint64_t>(size.QuadPart)};
  }

 private:
  Handle file_;
  Handle event_;  // signals the end of each overlapped transfer and lock
  bool readOnly_;
  bool locked_ = false;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileResult<std::string> ReadAll(HANDLE file) {
  std::string text;
  char buffer[4096];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return {text};
      return {{}, LastError()};
    }
    if (got == 0) return {text};
    text.append(buffer, got);
  }
}

FileError WriteWhole(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastError();
    if (written == 0) return FileError::kDeviceError;
    bytes.remove_prefix(written);
  }
  return FileError::kNone;
}

// A new, hidden file beside `target`, with a name no other program uses.
Handle MakeTemporary(const std::wstring& target, std::wstring& name) {
  static std::atomic<unsigned> counter{0};
  const std::wstring base = target + L".~" + std::to_wstring(GetCurrentProcessId()) + L".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = base + std::to_wstring(counter++);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return Handle(file);
  }
  return Handle();
}

}  // namespace

std::wstring WidePath(std::string_view dosPath) {
  if (dosPath.empty() || dosPath.find('\0') != std::string_view::npos ||
      dosPath.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int length = static_cast<int>(dosPath.size());
  const int wide = MultiByteToWideChar(CP_OEMCP, 0, dosPath.data(), length, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring path(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, dosPath.data(), length, path.data(), wide);
  return path;
}

FileResult<std::vector<std::string>> WindowsFileSystem::ReadTextLines(const std::string& path) {
  const std::wstring name = WidePath(path);
  if (name.empty()) return {{}, FileError::kBadFileName};
  Handle file(CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const FileError error = LastError();
    // A directory is refused as access denied; the message can say more.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return {{}, FileError::kIsDirectory};
    }
    return {{}, error};
  }
  const FileResult<std::string> text = ReadAll(file.get());
  if (!text.ok()) return {{}, text.error};
  if (text.value.size() > kLargestTextFile) return {{}, FileError::kTooLarge};
  return {SplitTextLines(text.value)};
}

FileError WindowsFileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::wstring target = WidePath(path);
  if (target.empty()) return FileError::kBadFileName;
  std::wstring temporary;
  FileError error = FileError::kNone;
  {
    Handle file = MakeTemporary(target, temporary);
    if (!file.valid()) return LastError();
    error = WriteWhole(file.get(), bytes);
    if (error == FileError::kNone && !FlushFileBuffers(file.get())) error = LastError();
  }
  if (error == FileError::kNone &&
      !MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError();
  }
  if (error != FileError::kNone) DeleteFileW(temporary.c_str());
  return error;
}

FileError WindowsFileSystem::AppendLine(const std::string& path, std::string_view line) {
  const std::wstring name = WidePath(path);
  if (name.empty()) return FileError::kBadFileName;
  Handle file(CreateFileW(name.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  const std::string text = std::string(line) + "\r\n";
  DWORD written = 0;
  if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return LastError();
  }
  return written == text.size() ? FileError::kNone : FileError::kDiskFull;
}

FileResult<std::unique_ptr<RecordFile>> WindowsFileSystem::OpenRecordFile(const std::string& path,
                                                                          LockMode lock,
                                                                          double lockWaitSeconds,
                                                                          ShareMode) {
  const std::wstring name = WidePath(path);
  if (name.empty()) return {nullptr, FileError::kBadFileName};
  bool readOnly = false;
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    // Writing is refused: an existing file can still be read.
    file = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) SetLastError(ERROR_ACCESS_DENIED);
    readOnly = file != INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) return {nullptr, LastError()};
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    CloseHandle(file);
    return {nullptr, FileError::kTooManyOpenFiles};
  }
  auto record = std::make_unique<WindowsRecordFile>(file, event, readOnly);
  if (FileError error = record->Lock(lock, lockWaitSeconds); error != FileError::kNone) {
    return {nullptr, error};
  }
  return {std::move(record)};
}

std::string WindowsFileSystem::CurrentDirectory() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::wstring wide(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, wide.data());
  if (written == 0 || written >= length) return {};
  wide.resize(written);
  const int size = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(written), nullptr,
                                       0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string path(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(written), path.data(), size,
                      nullptr, nullptr);
  return path;
}

}  // namespace platform::windows
