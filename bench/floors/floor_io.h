// SPDX-License-Identifier: MIT
/* What every floor program shares: whole-file reads, whole writes and raw
 * mode, with nothing else around them. */
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

/* Reads a whole file into a fresh buffer; its size in *size. NULL when it
 * cannot be read. */
static char* ReadWhole(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  size_t used = 0;
  size_t room = 4096;
  char* bytes = malloc(room);
  ssize_t count;
  while (bytes && (count = read(fd, bytes + used, room - used)) > 0) {
    used += (size_t)count;
    if (used == room) bytes = realloc(bytes, room *= 2);
  }
  close(fd);
  if (size) *size = used;
  return bytes;
}

static int WriteWhole(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t count = write(fd, bytes, size);
    if (count <= 0) return -1;
    bytes += count;
    size -= (size_t)count;
  }
  return 0;
}

/* As the door leaves the caller's terminal for a visit: no echo, no line
 * editing, no output processing. */
static struct termios savedSettings;

static void MakeRaw(int fd) {
  struct termios settings;
  if (tcgetattr(fd, &settings) != 0) return;
  savedSettings = settings;
  cfmakeraw(&settings);
  tcsetattr(fd, TCSANOW, &settings);
}

/* The terminal as it was before MakeRaw. */
static void RestoreTerminal(int fd) {
  tcsetattr(fd, TCSANOW, &savedSettings);
}

/* The node's files as the door reads them at the start of a visit, then the
 * prompt's bytes (prompt.bin) in one write. */
static int ShowPrompt(void) {
  static const char* const kNodeFiles[] = {"LINKTO.BBS", "DOOR.SYS", "SETUP.CFG", "CONVERS.TXT"};
  for (size_t i = 0; i < sizeof kNodeFiles / sizeof kNodeFiles[0]; ++i) {
    free(ReadWhole(kNodeFiles[i], NULL));
  }
  size_t size = 0;
  char* prompt = ReadWhole("prompt.bin", &size);
  if (!prompt) return -1;
  MakeRaw(0);
  const int written = WriteWhole(1, prompt, size);
  free(prompt);
  return written;
}
