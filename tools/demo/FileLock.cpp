/*
 * Opens the file without following a final symbolic link and tries an exclusive flock without
 * waiting, keeping the descriptor open so the lock lasts until destruction.
 */
#include "demo/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zarn::demo {

FileLock::FileLock(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    outcome_ = Outcome::Acquired;
  } else if (errno == EWOULDBLOCK) {
    outcome_ = Outcome::Held;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

} // namespace zarn::demo
