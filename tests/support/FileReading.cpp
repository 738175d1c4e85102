/*
 * Reads a descriptor or a file to its end into a byte string, and reports any failure to open or
 * read as nullopt instead of an exception.
 */
#include "support/FileReading.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zarn::test {

std::optional<std::string> readToEnd(int fd) {
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read of 0 is the end, so an empty file gives an empty string, not nullopt.
    if (got == 0) return content;
    if (got > 0) {
      content.append(buffer, static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

std::optional<std::string> readFileIfPresent(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content = readToEnd(fd);
  ::close(fd);
  return content;
}

} // namespace zarn::test
