// SPDX-License-Identifier: MIT
/* The floor of a visit's start: the node's files read, the prompt's bytes
 * written in one go, then nothing until the caller hangs up.
 *   usage: prompt_floor PROMPT */
#include "floor_io.h"

int main(int argc, char** argv) {
  if (argc != 2 || ShowPrompt(argv[1]) != 0) return 1;
  char byte;
  while (read(0, &byte, 1) > 0) {
  }
  return 0;
}
