#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kDefaultSearchPath = "/bin:/usr/bin";
constexpr int kChildFailedStatus = 127;
constexpr std::size_t kCommandNameMaxBytes = 15;

class FileDescriptor {
public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
};

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

/// A pipe whose ends close on exec, so that no started program keeps one open by accident; errno on failure.
int openPipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.readEnd = FileDescriptor(fds[0]);
  pipe.writeEnd = FileDescriptor(fds[1]);
  return 0;
}

/// Everything the child needs, prepared before the fork: between fork and exec only async-signal-safe calls may
/// run, because another thread of the launcher may have held a lock (the allocator's) at the moment of the fork.
struct ExecPlan {
  std::string program;
  std::vector<char*> argv;
  const char* workingFolder = nullptr;
  sigset_t emptySignalMask;
  /// One more than the highest descriptor number this process may hold.
  int descriptorLimit = 0;
};

bool prepareExec(const std::vector<std::string>& argv, const std::string& workingFolder, ExecPlan& plan) {
  plan.program = findProgram(argv.front());
  if (plan.program.empty()) return false;
  for (const std::string& argument : argv) plan.argv.push_back(const_cast<char*>(argument.c_str()));
  plan.argv.push_back(nullptr);
  plan.workingFolder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  sigemptyset(&plan.emptySignalMask);
  rlimit limit{};
  plan.descriptorLimit = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < INT_MAX
                             ? static_cast<int>(limit.rlim_cur)
                             : INT_MAX;
  return true;
}

/// Sends errno to the waiting launcher (when there is a pipe for it) and ends the child.
[[noreturn]] void failInChild(int errorFd) {
  const int error = errno;
  if (errorFd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(errorFd, &error, sizeof error);
  }
  ::_exit(kChildFailedStatus);
}

/// Marks every descriptor that /proc/self/fd lists above standard error close-on-exec; false when the list cannot
/// be read to its end. Raw getdents64 on a stack buffer: opendir would allocate, which is not safe after fork.
bool markListedDescriptorsCloseOnExec() {
  const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  alignas(8) char buffer[4096];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got <= 0) {
      ::close(folder);
      return got == 0;
    }
    for (long offset = 0; offset < got;) {
      // Layout of struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
      const char* record = buffer + offset;
      unsigned short length = 0;
      std::memcpy(&length, record + 16, sizeof length);
      int fd = 0;
      const char* name = record + 19;
      bool number = *name != '\0';
      for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') number = false;
        fd = fd * 10 + (*name - '0');
      }
      if (number && fd > STDERR_FILENO && fd != folder) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      offset += length;
    }
  }
}

/// Makes every descriptor above standard error close on exec; libraries may open descriptors without the flag, and
/// none of them belongs in the new program. close_range is missing before Linux 5.11 and may be refused by a
/// seccomp filter; the list in /proc, and failing that every number below the limit, reach the same end.
void closeInheritedDescriptorsOnExec(int descriptorLimit) {
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  if (markListedDescriptorsCloseOnExec()) return;
  for (int fd = STDERR_FILENO + 1; fd < descriptorLimit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

/// Turns the forked child into the planned program. Async-signal-safe calls only; never returns.
[[noreturn]] void execInChild(const ExecPlan& plan, int errorFd) {
  // A blocked or ignored signal would survive exec; the program starts with the defaults a shell would give it.
  ::sigprocmask(SIG_SETMASK, &plan.emptySignalMask, nullptr);
  ::signal(SIGPIPE, SIG_DFL);

  const int devNull = ::open("/dev/null", O_RDONLY);
  if (devNull < 0) failInChild(errorFd);
  if (devNull != STDIN_FILENO) {
    if (::dup2(devNull, STDIN_FILENO) < 0) failInChild(errorFd);
    ::close(devNull);
  }
  if (plan.workingFolder && ::chdir(plan.workingFolder) != 0) failInChild(errorFd);

  closeInheritedDescriptorsOnExec(plan.descriptorLimit);
  ::execve(plan.program.c_str(), plan.argv.data(), environ);
  failInChild(errorFd);
}

/// The wait status of the child `pid`, or -1 when it cannot be had.
int waitForChild(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return -1;
  }
}

/// Reads until end of file or until `size` bytes arrived; the count read.
std::size_t readUpTo(int fd, char* buffer, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd, buffer + total, size - total);
    if (got > 0) {
      total += static_cast<std::size_t>(got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  return total;
}

std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const std::size_t got = readUpTo(fd, buffer, sizeof buffer);
    text.append(buffer, got);
    if (got < sizeof buffer) return text;
  }
}

bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

bool isAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

/// The command name and state letter of one process from its "pid (name) S ..." stat line. The name itself may
/// hold spaces and parentheses, so it ends at the last ")".
bool readProcessStat(const fs::path& statPath, std::string& commandName, char& state) {
  std::ifstream in(statPath);
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= line.size()) {
    return false;
  }
  commandName = line.substr(open + 1, close - open - 1);
  state = line[close + 2];
  return true;
}

} // namespace

std::string findProgram(const std::string& name) {
  if (name.empty()) return {};
  std::error_code ec;
  if (name.find('/') != std::string::npos) {
    // Made absolute now: the child may change folder before it starts the program.
    const fs::path absolute = fs::absolute(name, ec);
    return ec ? std::string() : absolute.string();
  }
  const char* searchPath = std::getenv("PATH");
  std::string_view folders = searchPath ? searchPath : kDefaultSearchPath;
  for (;;) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    // An empty entry means the current folder, as for the shell.
    const fs::path candidate = fs::path(folder.empty() ? std::string_view(".") : folder) / name;
    if (isExecutableFile(candidate)) {
      const fs::path absolute = fs::absolute(candidate, ec);
      return ec ? std::string() : absolute.string();
    }
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

std::string asOperand(const std::string& path) {
  return path.starts_with('-') ? "./" + path : path;
}

int startDetachedProcess(const std::vector<std::string>& argv, const std::string& workingFolder) {
  if (argv.empty()) return EINVAL;
  ExecPlan plan;
  if (!prepareExec(argv, workingFolder, plan)) return ENOENT;
  Pipe errorPipe;
  if (const int error = openPipe(errorPipe); error != 0) return error;

  const pid_t intermediate = ::fork();
  if (intermediate < 0) return errno;
  if (intermediate == 0) {
    // The intermediate child leads the new session and exits at once, so the launcher reaps it right here and the
    // program, orphaned, belongs to init. Not being a session leader, the program never gains a terminal.
    ::setsid();
    const pid_t program = ::fork();
    if (program < 0) failInChild(errorPipe.writeEnd.get());
    if (program == 0) execInChild(plan, errorPipe.writeEnd.get());
    ::_exit(0);
  }

  // The read below ends when every write end is gone: ours now, the children's at their exit or exec.
  errorPipe.writeEnd.reset();
  waitForChild(intermediate);
  int childError = 0;
  if (readUpTo(errorPipe.readEnd.get(), reinterpret_cast<char*>(&childError), sizeof childError) !=
      sizeof childError) {
    return 0;
  }
  return childError;
}

std::optional<std::string> runProcessForOutput(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  ExecPlan plan;
  if (!prepareExec(argv, {}, plan)) return std::nullopt;
  Pipe outputPipe;
  if (openPipe(outputPipe) != 0) return std::nullopt;

  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (::dup2(outputPipe.writeEnd.get(), STDOUT_FILENO) < 0) failInChild(-1);
    execInChild(plan, -1);
  }

  outputPipe.writeEnd.reset();
  std::string output = readToEnd(outputPipe.readEnd.get());
  const int status = waitForChild(child);
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

bool isProcessRunning(const std::string& name) {
  if (name.empty()) return false;
  const std::string_view wanted = std::string_view(name).substr(0, kCommandNameMaxBytes);
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    if (!isAllDigits(it->path().filename().native())) continue;
    std::string commandName;
    char state = 0;
    // A process may end between the listing and the read; it is then simply not counted.
    if (!readProcessStat(it->path() / "stat", commandName, state)) continue;
    const bool dead = state == 'Z' || state == 'X';
    if (!dead && equalsIgnoringAsciiCase(commandName, wanted)) return true;
  }
  return false;
}

} // namespace zarn
