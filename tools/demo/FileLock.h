#pragma once

#include <filesystem>

// An exclusive lock on a file, as the launcher takes on its single-instance lock file: one demo per folder, and a
// look at whether a launcher holds its lock.
namespace zarn::demo {

class FileLock {
public:
  enum class Outcome {
    Acquired,
    /// Another process holds the lock.
    Held,
    /// The file cannot be opened or locked.
    Failed,
  };

  /// Takes the lock on `path` (created when missing) without waiting. Programs this process starts do not
  /// inherit it.
  explicit FileLock(const std::filesystem::path& path);
  /// Lets the lock go.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  Outcome outcome() const { return outcome_; }

private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::Failed;
};

} // namespace zarn::demo
