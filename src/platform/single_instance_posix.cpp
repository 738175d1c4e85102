#include "platform/single_instance.h"

#include "platform/folders.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn {

namespace {
constexpr const char* kLockName = "ZarnLauncherSingleInstanceMutex";
} // namespace

std::string singleInstanceLockPath(const fs::path& runtimeFolder) {
  return (runtimeFolder / (std::string(kLockName) + ".lock")).string();
}

std::string singleInstanceLockPath() {
  if (const std::string runtimeFolder = environmentValue("XDG_RUNTIME_DIR"); !runtimeFolder.empty()) {
    return singleInstanceLockPath(fs::path(runtimeFolder));
  }
  std::error_code ec;
  const fs::path tempFolder = fs::temp_directory_path(ec);
  if (ec) return {};
  // The temp folder is shared by all users; the user id keeps each user's launcher apart.
  return (tempFolder / (std::string(kLockName) + "-" + std::to_string(::getuid()) + ".lock")).string();
}

SingleInstanceGuard::~SingleInstanceGuard() {
  release();
}

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire() {
  if (fd_ >= 0) return Outcome::Acquired;
  const std::string path = singleInstanceLockPath();
  if (path.empty()) return Outcome::Unguarded;

  // Close-on-exec matters: a lock inherited by the editor would outlive the launcher and block the next start.
  // A planted symbolic link is not followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return Outcome::Unguarded;
  // In a shared temp folder another user could create the file first and hold it; their lock says nothing about
  // this user's launcher.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_uid != ::getuid()) {
    ::close(fd);
    return Outcome::Unguarded;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Unguarded;
  }
  fd_ = fd;
  return Outcome::Acquired;
}

void SingleInstanceGuard::release() {
  if (fd_ < 0) return;
  // Closing the only descriptor of the open file drops its lock.
  ::close(fd_);
  fd_ = -1;
}

} // namespace zarn
