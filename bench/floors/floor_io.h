// SPDX-License-Identifier: MIT
/* What every floor program shares: whole-file reads, whole writes and raw
 * mode, with nothing else around them. */
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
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

/* Appends one line to the visit log at `path` with one write, stamped with
 * the local time, as every visit of the door ends. */
static int LogVisit(const char* path) {
  const time_t now = time(NULL);
  struct tm local;
  localtime_r(&now, &local);
  char line[120];
  size_t length = strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%S%z", &local);
  const char rest[] = " node 0 \"Floor\" entry says\n";
  memcpy(line + length, rest, sizeof rest - 1);
  length += sizeof rest - 1;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const int written = WriteWhole(fd, line, length);
  close(fd);
  return written;
}

/* Reads `length` bytes at `offset` of a file, as the door reads a record
 * file; `shared` takes a shared lock first, as the door does on the wall. */
static int ReadRecords(const char* path, size_t length, int shared) {
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock lock = {.l_type = F_RDLCK, .l_whence = SEEK_SET};
  char bytes[16 * 80];
  const int failed = (shared && fcntl(fd, F_OFD_SETLK, &lock) != 0) ||
                     length > sizeof bytes || pread(fd, bytes, length, 0) < 0;
  close(fd);
  return failed ? -1 : 0;
}

/* The node's files as the door reads them at the start of a visit (the link
 * file and the drop file whole, the main configuration file's first record,
 * the wall's sixteen records under a shared lock), then the prompt's bytes,
 * which the harness hands over as the argument `prompt`, in one write. */
static int ShowPrompt(const char* prompt) {
  free(ReadWhole("LINKTO.BBS", NULL));
  free(ReadWhole("DOOR.SYS", NULL));
  if (ReadRecords("SETUP.CFG", 80, 0) != 0 || ReadRecords("CONVERS.TXT", 16 * 80, 1) != 0) {
    return -1;
  }
  MakeRaw(0);
  return WriteWhole(1, prompt, strlen(prompt));
}
