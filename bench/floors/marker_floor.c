// SPDX-License-Identifier: MIT
/* The floor of a menu that waits: a program that writes a marker's colour
 * step ten times a second and sleeps between, for as long as it runs. */
#include <time.h>

#include "floor_io.h"

int main(void) {
  static const char kStep[] = "\x1b[1;33m\xe2\x96\xba\x1b[0m\b";
  const struct timespec tenth = {0, 100000000};
  for (;;) {
    if (WriteWhole(1, kStep, sizeof kStep - 1) != 0) return 0;
    nanosleep(&tenth, NULL);
  }
}
