#include "demo/ForegroundChild.h"

#include <fcntl.h>
#include <sys/prctl.h>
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

/// Starts `argv` with `environment`; its pid, or -1 with `error`. The child gets the default actions of
/// `defaultSignals` and nothing blocked, so that a terminal's Ctrl+C reaches it too, and it is killed when this
/// thread ends, however that happens: a demo launcher left behind would hold its lock and keep the next demo
/// from starting.
pid_t startChild(std::vector<char*>& argv, std::vector<char*>& environment, const sigset_t& defaultSignals,
                 std::string& error) {
  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    error = std::string("cannot start ") + argv.front() + ": " + std::strerror(errno);
    return -1;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here to exec: other threads may have held locks at the fork.
    ::close(errorPipe[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The runner may have ended before the request above took effect.
    if (::getppid() != parent) ::_exit(127);
    for (int number = 1; number < NSIG; ++number) {
      if (sigismember(&defaultSignals, number) == 1) ::signal(number, SIG_DFL);
    }
    // The runner ignores it for its own connections; an ignored signal would survive exec.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv.front(), argv.data(), environment.data());
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = ::write(errorPipe[1], &failure, sizeof failure);
    ::_exit(127);
  }
  const int forkFailure = errno;
  ::close(errorPipe[1]);
  if (child < 0) {
    ::close(errorPipe[0]);
    error = std::string("cannot start ") + argv.front() + ": " + std::strerror(forkFailure);
    return -1;
  }
  // The pipe closes at exec, or brings the reason why exec failed.
  int failure = 0;
  ssize_t got = 0;
  do {
    got = ::read(errorPipe[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    ::waitpid(child, nullptr, 0);
    error = std::string("cannot start ") + argv.front() + ": " + std::strerror(failure);
    return -1;
  }
  return child;
}

/// False for a signal this process ignores, as under nohup: its demo launcher inherits that, and both run on.
bool honoured(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_IGN;
}

} // namespace

sigset_t blockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int stop : {SIGHUP, SIGINT, SIGTERM}) {
    if (honoured(stop)) sigaddset(&signals, stop);
  }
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

  const pid_t child = startChild(argumentPointers, variablePointers, stopSignals, error);
  if (child < 0) return -1;

  for (;;) {
    siginfo_t info;
    const int signal = sigwaitinfo(&stopSignals, &info);
    if (signal == SIGCHLD) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) return exitStatus(status);
      continue;
    }
    if (signal == SIGUSR1) onUserSignal();
    if (signal == SIGHUP || signal == SIGINT || signal == SIGTERM) break;
  }
  ::kill(child, SIGTERM);
  if (!reapWithin(child, kGraceSeconds)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return 0;
}

} // namespace zarn::demo
