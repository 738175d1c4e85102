#include "demo/ForegroundChild.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace zarn::demo {

namespace {

constexpr std::time_t kGraceSeconds = 10;

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (overrides.find(text.substr(0, text.find('='))) == overrides.end()) merged.push_back(text);
  }
  for (const auto& [name, value] : overrides) merged.push_back(name + "=" + value);
  return merged;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

int exitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Waits up to `seconds` for `child`; true once it is reaped.
bool reapWithin(pid_t child, std::time_t seconds) {
  const std::time_t deadline = std::time(nullptr) + seconds;
  while (std::time(nullptr) <= deadline) {
    if (::waitpid(child, nullptr, WNOHANG) == child) return true;
    ::usleep(20 * 1000);
  }
  return false;
}

} // namespace

sigset_t blockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

int runUntilStopped(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                    const sigset_t& stopSignals, const std::function<void()>& onUserSignal, std::string& error) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = mergedEnvironment(environment);
  std::vector<char*> argumentPointers = pointers(arguments);
  std::vector<char*> variablePointers = pointers(variables);

  // The child starts with nothing blocked and the default actions, so that a terminal's Ctrl+C reaches it too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &stopSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, argumentPointers[0], nullptr, &attributes, argumentPointers.data(), variablePointers.data());
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    error = "cannot start " + argv.front() + ": " + std::strerror(spawned);
    return -1;
  }

  for (;;) {
    siginfo_t info;
    const int signal = sigwaitinfo(&stopSignals, &info);
    if (signal == SIGCHLD) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) return exitStatus(status);
      continue;
    }
    if (signal == SIGUSR1) onUserSignal();
    if (signal == SIGINT || signal == SIGTERM) break;
  }
  ::kill(child, SIGTERM);
  if (!reapWithin(child, kGraceSeconds)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return 0;
}

} // namespace zarn::demo
