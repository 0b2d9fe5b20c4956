// SPDX-License-Identifier: MIT
/* The floor of many nodes posting at once: COUNT processes, each waiting for
 * the start, then one wall update apiece in the door's order (locked, read,
 * written, unlocked, flushed, closed), the line every visit leaves in the
 * visit log beside the wall (NATTER.LOG), and its end. With JOURNAL, each
 * also appends a journal line under the lock and flushes it after the wall,
 * as a door does when the wall link is configured. Prints the updates per
 * second from the start to the last end, and the 99th percentile of the
 * start to each end in milliseconds.   usage: wall_floor COUNT WALL [JOURNAL] */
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

static int Post(const char* path, const char* journalPath, const char* logPath) {
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  const int journal =
      journalPath ? open(journalPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (journalPath && journal < 0) return 1;
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLKW, &lock) != 0) return 1;
  char wall[kWallBytes + 160];
  memset(wall, 0, sizeof wall);
  if (pread(fd, wall, kWallBytes, 0) < 0) return 1;
  memset(wall + kWallBytes, 'x', 160);
  if (pwrite(fd, wall + 160, kWallBytes, 0) != kWallBytes) return 1;
  static const char kLine[] = "1\tFloor\tA line for the wall\r\n";
  if (journal >= 0 && WriteWhole(journal, kLine, sizeof kLine - 1) != 0) return 1;
  struct flock unlock = {.l_type = F_UNLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLK, &unlock) != 0) return 1;
  if (fdatasync(fd) != 0) return 1;
  if (journal >= 0 && (fdatasync(journal) != 0 || close(journal) != 0)) return 1;
  if (close(fd) != 0) return 1;
  return LogVisit(logPath) == 0 ? 0 : 1;
}

static int Ascending(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const int count = atoi(argv[1]);
  const char* journal = argc == 4 ? argv[3] : NULL;
  /* The visit log lies in the wall's directory, as the door's does. */
  char logPath[4096];
  const char* slash = strrchr(argv[2], '/');
  const int directory = slash ? (int)(slash - argv[2] + 1) : 0;
  snprintf(logPath, sizeof logPath, "%.*sNATTER.LOG", directory, argv[2]);
  int start[2];
  double* ends = count > 0 ? malloc((size_t)count * sizeof *ends) : NULL;
  if (!ends || pipe(start) != 0) return 2;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      char go;
      close(start[1]);
      if (read(start[0], &go, 1) != 1) _exit(1);
      _exit(Post(argv[2], journal, logPath));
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
    ends[i] = Now() - began;
  }
  const double seconds = ends[count - 1];
  qsort(ends, (size_t)count, sizeof *ends, Ascending);
  int rank = (int)((count * 99 + 99) / 100);  /* nearest rank, rounded up */
  if (rank < 1) rank = 1;
  printf("%.1f %.3f\n", count / seconds, ends[rank - 1] * 1000);
  return failed;
}
