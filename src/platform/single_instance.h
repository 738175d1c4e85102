#pragma once

#include <filesystem>
#include <string>

// Keeps a second launcher of the same user session from starting.
namespace zarn {

/// What the entry prints to standard error before it exits with 0 when another launcher holds the guard.
inline constexpr const char* kAlreadyRunningMessage = "[Launcher] ZARN Launcher is already running.\n";

/// The lock file: "ZarnLauncherSingleInstanceMutex.lock" in XDG_RUNTIME_DIR (one per login session), else in the
/// temp folder with the user id in the name.
std::string singleInstanceLockPath();

/// The lock file of a launcher whose XDG_RUNTIME_DIR is `runtimeFolder`.
std::string singleInstanceLockPath(const std::filesystem::path& runtimeFolder);

/// An exclusive lock on the lock file, held from `acquire` until `release` or destruction. The system drops it
/// when the process ends in any way, so a crashed launcher never blocks the next start.
class SingleInstanceGuard {
public:
  enum class Outcome {
    Acquired,       ///< this launcher is the only one
    AlreadyRunning, ///< another launcher holds the lock: print `kAlreadyRunningMessage` and exit with 0
    Unguarded,      ///< the lock file cannot be used; the launcher runs without a guard
  };

  SingleInstanceGuard() = default;
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  /// Takes the lock without waiting. Calling it again while the lock is held gives `Acquired`.
  Outcome acquire();

  /// Lets the lock go; nothing happens when it is not held.
  void release();

private:
  int fd_ = -1;
};

} // namespace zarn
