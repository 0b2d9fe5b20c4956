// Writing bytes out whole to a descriptor.
#pragma once

#include <string_view>

namespace platform::posix {

// Writes every byte of `bytes` to `fd`, sleeping while a non-blocking
// descriptor is full. False when the descriptor fails (a terminal that went
// away).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform::posix
