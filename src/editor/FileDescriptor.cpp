/*
 * Owns a POSIX file descriptor and wraps open, read and write, retrying short transfers and EINTR
 * interruptions.
 */
#include "editor/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zarn {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileDescriptor::close() {
  const int fd = fd_;
  // The descriptor is cleared before closing, so the destructor never closes it a second time,
  // even when `close` fails.
  fd_ = -1;
  return fd >= 0 && ::close(fd) == 0;
}

int createFreshFile(const std::string& path) {
  // Unlinking first and opening with O_EXCL and O_NOFOLLOW means the file is newly created, never
  // an existing file or a link's target.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

std::size_t readFully(int fd, unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    // A result below `size` means end of file or an error.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool writeFully(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

} // namespace zarn
