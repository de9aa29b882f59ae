// Writing a fuzz target's input as a file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// Writes `data` as the file `path` (0600), 0 on success, -1 when it cannot be made. An old file
// is removed first rather than truncated: ext4 writes a truncated file out to the disk when it
// is closed, which costs far more than the run.
inline int WriteFuzzInput(const char* path, const uint8_t* data, size_t size) {
  ::unlink(path);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == size ? 0 : -1;
}
