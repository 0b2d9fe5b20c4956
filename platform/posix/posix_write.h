// SPDX-License-Identifier: MIT
// Writing bytes out whole to a descriptor.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::posix {

// Writes every byte of `bytes` to `fd`, sleeping while a non-blocking
// descriptor is full. False when the descriptor fails (a terminal that went
// away).
bool WriteAll(int fd, std::string_view bytes);

// Writes every byte of `bytes` at `offset` of the file `fd`: 0, or the errno
// of the failure (EIO when the system takes none of them).
int WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes);

}  // namespace platform::posix
