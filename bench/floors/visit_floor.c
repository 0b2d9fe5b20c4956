// SPDX-License-Identifier: MIT
/* The floor of a whole visit: the start as prompt_floor makes it, the bytes
 * that answer the choice (CHOOSE) when the caller presses 1 after what was
 * typed ahead is dropped, each typed key echoed with the block cursor, and
 * at Enter the wall updated as the door updates it (locked, read, shifted,
 * written, unlocked, flushed), then the end as every visit ends: the
 * caller's terminal given back and one line in the visit log, stamped with
 * the local time.   usage: visit_floor PROMPT CHOOSE */
#include <string.h>

#include "floor_io.h"

enum { kRecord = 80, kWallBytes = 16 * kRecord };

static int UpdateWall(const char* line, size_t length) {
  const int fd = open("CONVERS.TXT", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLKW, &lock) != 0) return -1;
  char wall[kWallBytes + 2 * kRecord];
  memset(wall, 0, sizeof wall);
  if (pread(fd, wall, kWallBytes, 0) < 0) return -1;
  memset(wall + kWallBytes, ' ', 2 * kRecord);
  memcpy(wall + kWallBytes, "Floor says", 10);
  memcpy(wall + kWallBytes + kRecord, line, length < kRecord ? length : kRecord);
  if (pwrite(fd, wall + 2 * kRecord, kWallBytes, 0) != kWallBytes) return -1;
  struct flock unlock = {.l_type = F_UNLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLK, &unlock) != 0) return -1;
  fdatasync(fd);
  return close(fd);
}

int main(int argc, char** argv) {
  if (argc != 3 || ShowPrompt(argv[1]) != 0) return 1;
  const char* choose = argv[2];
  const size_t chooseSize = strlen(choose);
  char line[kRecord];
  size_t length = 0;
  int chosen = 0;
  char key;
  while (read(0, &key, 1) == 1) {
    if (!chosen) {
      chosen = key == '1';
      if (chosen) tcflush(0, TCIFLUSH);
      if (chosen && WriteWhole(1, choose, chooseSize) != 0) return 1;
    } else if (key == '\r') {
      if (UpdateWall(line, length) != 0 || WriteWhole(1, "\r\n", 2) != 0) return 1;
      RestoreTerminal(0);
      return LogVisit("NATTER.LOG") == 0 ? 0 : 1;
    } else {
      if (length < sizeof line) line[length++] = key;
      const char echo[3] = {key, '\xde', '\b'};
      if (WriteWhole(1, echo, sizeof echo) != 0) return 1;
    }
  }
  return 1;
}
