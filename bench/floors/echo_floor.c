// SPDX-License-Identifier: MIT
/* The floor of an echo: everything the caller has typed so far read at once
 * (up to 512 bytes, as the door reads its line), and each key echoed as the
 * door echoes it in its input bar, in one write: a key and the block cursor
 * after it, or for a backspace the key rubbed out and the block moved back. */
#include "floor_io.h"

int main(void) {
  static const char kBlock[] = "\xde\b";
  static const char kRubOut[] = " \b\b \b\xde\b";
  MakeRaw(0);
  char keys[512];
  char echo[sizeof keys * (sizeof kRubOut - 1)];
  ssize_t count;
  while ((count = read(0, keys, sizeof keys)) > 0) {
    size_t used = 0;
    for (ssize_t i = 0; i < count; ++i) {
      if (keys[i] == '\b') {
        for (size_t k = 0; k < sizeof kRubOut - 1; ++k) echo[used++] = kRubOut[k];
      } else {
        echo[used++] = keys[i];
        echo[used++] = kBlock[0];
        echo[used++] = kBlock[1];
      }
    }
    if (WriteWhole(1, echo, used) != 0) return 1;
  }
  return 0;
}
