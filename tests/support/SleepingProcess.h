#pragma once

#include <filesystem>
#include <sys/types.h>

namespace zarn::test {

/// A copy of /bin/sleep at `program`, running under that name until destroyed. Tests use it as a process that an
/// executable name counts as running for.
class SleepingProcess {
public:
  explicit SleepingProcess(const std::filesystem::path& program);
  ~SleepingProcess();
  SleepingProcess(const SleepingProcess&) = delete;
  SleepingProcess& operator=(const SleepingProcess&) = delete;

  bool started() const { return pid_ != 0; }

private:
  pid_t pid_ = 0;
};

} // namespace zarn::test
