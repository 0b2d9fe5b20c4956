// SPDX-License-Identifier: MIT
/* The floor of many nodes posting at once: COUNT processes, each waiting for
 * the start, then one wall update apiece (locked, read, written, flushed,
 * closed) and its end. Prints the updates per second from the start to the
 * last end.   usage: wall_floor COUNT WALL */
#define _GNU_SOURCE
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

#include "floor_io.h"

enum { kWallBytes = 16 * 80 };

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int Post(const char* path) {
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLKW, &lock) != 0) return 1;
  char wall[kWallBytes + 160];
  memset(wall, 0, sizeof wall);
  if (pread(fd, wall, kWallBytes, 0) < 0) return 1;
  memset(wall + kWallBytes, 'x', 160);
  if (pwrite(fd, wall + 160, kWallBytes, 0) != kWallBytes) return 1;
  fdatasync(fd);
  return close(fd) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int count = atoi(argv[1]);
  int start[2];
  if (count < 1 || pipe(start) != 0) return 2;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      char go;
      close(start[1]);
      if (read(start[0], &go, 1) != 1) _exit(1);
      _exit(Post(argv[2]));
    }
  }
  close(start[0]);
  char go[4096];
  memset(go, 'g', sizeof go);
  const double began = Now();
  for (int left = count; left > 0;) {
    const int now = left < (int)sizeof go ? left : (int)sizeof go;
    if (write(start[1], go, (size_t)now) != now) return 1;
    left -= now;
  }
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    int status = 0;
    if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  const double seconds = Now() - began;
  printf("%.1f\n", count / seconds);
  return failed;
}
