/*
 * Sets the immutable attribute on a path for a guard's lifetime, by reading the path's flags and
 * writing them back with that one bit changed.
 */
#include "support/ImmutableGuard.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn::test {

namespace {

bool setImmutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

} // namespace

// active_ is initialized after path_ by declaration order, so setImmutable sees the moved-in path;
// the destructor undoes only what this call set.
ImmutableGuard::ImmutableGuard(fs::path path) : path_(std::move(path)), active_(setImmutable(path_, true)) {}

ImmutableGuard::~ImmutableGuard() {
  if (active_) setImmutable(path_, false);
}

} // namespace zarn::test
