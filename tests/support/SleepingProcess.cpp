#include "support/SleepingProcess.h"

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace zarn::test {

SleepingProcess::SleepingProcess(const std::filesystem::path& program) {
  std::error_code ec;
  std::filesystem::create_directories(program.parent_path(), ec);
  if (!std::filesystem::copy_file("/bin/sleep", program, ec)) return;
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
  if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
}

SleepingProcess::~SleepingProcess() {
  if (pid_ == 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

} // namespace zarn::test
