#include "platform/files.h"

namespace platform {

std::string_view Describe(FileError error) {
  switch (error) {
    case FileError::kNone: return "No error";
    case FileError::kFileNotFound: return "File not found";
    case FileError::kPathNotFound: return "Path not found";
    case FileError::kAccessDenied: return "Access denied";
    case FileError::kDiskFull: return "Disk full";
    case FileError::kBadFileName: return "Bad file name";
    case FileError::kTooManyOpenFiles: return "Too many files";
    case FileError::kFileBusy: return "File locked by another process";
    case FileError::kDeviceError: return "Device I/O error";
    case FileError::kFileError: return "File error";
  }
  return "File error";
}

}  // namespace platform
