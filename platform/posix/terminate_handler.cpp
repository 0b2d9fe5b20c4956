// SPDX-License-Identifier: MIT
// What a program says when an exception reaches the C++ runtime uncaught: in
// place of the runtime's own verbose handler, which would link a name
// demangler into every program (its tables are relocated, and so kept in
// memory of its own, at every start) for a message no visit ever shows.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  const char* what = "an exception that is not a std::exception";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& exception) {
      what = exception.what();
    } catch (...) {
    }
  } else {
    what = "no exception";
  }
  for (const char* part : {"terminate called: ", what, "\n"}) {
    if (write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
  }
  std::abort();
}

}  // namespace __gnu_cxx
