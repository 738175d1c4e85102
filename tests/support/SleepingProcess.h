#pragma once

#include <filesystem>
#include <sys/types.h>

namespace zarn::test {

/// A copy of /bin/sleep at `program`, running under that name (in /proc, from the end of the constructor) until
/// destroyed, then killed and reaped. Tests use it as a process that an executable name counts as running for.
class SleepingProcess {
public:
  explicit SleepingProcess(const std::filesystem::path& program);
  ~SleepingProcess();
  SleepingProcess(const SleepingProcess&) = delete;
  SleepingProcess& operator=(const SleepingProcess&) = delete;

  bool started() const { return pid_ != 0; }
  pid_t pid() const { return pid_; }

private:
  void stop();

  pid_t pid_ = 0;
};

} // namespace zarn::test
