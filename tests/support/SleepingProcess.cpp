#include "support/SleepingProcess.h"

#include "support/FileReading.h"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

constexpr auto kStartBound = std::chrono::seconds(10);

} // namespace

SleepingProcess::SleepingProcess(const fs::path& program) {
  std::error_code ec;
  fs::create_directories(program.parent_path(), ec);
  if (!fs::copy_file("/bin/sleep", program, ec)) return;
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
  if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
    pid_ = 0;
    return;
  }
  // posix_spawn returns once the child has left this process's memory, before the kernel has given it its new
  // name and arguments; until then /proc shows it with this process's name and an empty command line.
  const fs::path commandLine = "/proc/" + std::to_string(pid_) + "/cmdline";
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (readFileIfPresent(commandLine).value_or(std::string()).empty()) {
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

SleepingProcess::~SleepingProcess() { stop(); }

void SleepingProcess::stop() {
  if (pid_ == 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

} // namespace zarn::test
