// SPDX-License-Identifier: MIT
/* The floor of an echo: each byte the caller types read alone and written
 * back at once. */
#include "floor_io.h"

int main(void) {
  MakeRaw(0);
  char byte;
  while (read(0, &byte, 1) == 1) {
    if (write(1, &byte, 1) != 1) return 1;
  }
  return 0;
}
