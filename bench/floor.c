/* The read-once floor: opens, reads and closes each file named on the
   command line once, then writes the given number of bytes to standard
   output. No dependency generator can do less work on the same tree.

   Usage: floor BYTES FILE... */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char buffer[64 * 1024];

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  long long left = atoll(argv[1]);
  for (int i = 2; i < argc; i++) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) continue;
    /* A read that comes back short is at the end of a regular file. */
    while (read(fd, buffer, sizeof buffer) == (ssize_t)sizeof buffer) {
    }
    close(fd);
  }
  while (left > 0) {
    size_t n = left < (long long)sizeof buffer ? (size_t)left : sizeof buffer;
    ssize_t done = write(1, buffer, n);
    if (done <= 0) return 1;
    left -= done;
  }
  return 0;
}
