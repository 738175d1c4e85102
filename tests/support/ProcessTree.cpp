#include "support/ProcessTree.h"

#include "support/FileReading.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

constexpr auto kTermGrace = std::chrono::seconds(1);
constexpr auto kEndBound = std::chrono::seconds(4);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  bool alive = false;
};

/// Every process /proc lists with its parent. One that ends during the scan is simply not listed.
std::vector<ProcessEntry> processTable() {
  std::vector<ProcessEntry> table;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const std::optional<std::string> stat = readFileIfPresent(it->path() / "stat");
    // The command name may hold spaces and parentheses; the state and the parent follow its last parenthesis.
    const size_t close = stat ? stat->rfind(')') : std::string::npos;
    if (close == std::string::npos || close + 4 >= stat->size()) continue;
    const char state = (*stat)[close + 2];
    ProcessEntry entry;
    entry.pid = static_cast<pid_t>(std::stol(name));
    entry.parent = static_cast<pid_t>(std::strtol(stat->c_str() + close + 4, nullptr, 10));
    entry.alive = state != 'Z' && state != 'X';
    table.push_back(entry);
  }
  return table;
}

/// The live processes whose parent chain leads to `root`.
std::vector<pid_t> liveDescendants(pid_t root) {
  std::multimap<pid_t, const ProcessEntry*> children;
  const std::vector<ProcessEntry> table = processTable();
  for (const ProcessEntry& entry : table) children.emplace(entry.parent, &entry);
  std::vector<pid_t> live;
  std::vector<pid_t> parents = {root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      if (it->second->alive) live.push_back(it->second->pid);
      parents.push_back(it->second->pid);
    }
  }
  return live;
}

/// Whether the process's environment, the one it started with, carries `mark`; one it cannot be read for (another
/// user's, or gone) does not.
bool carriesMark(pid_t pid, const std::string& mark) {
  const std::optional<std::string> environment = readFileIfPresent("/proc/" + std::to_string(pid) + "/environ");
  const std::string entry = std::string(kRunMarkVariable) + "=" + mark + '\0';
  return environment && ('\0' + *environment).find('\0' + entry) != std::string::npos;
}

/// The live processes but this one that carry `mark` (see carriesMark).
std::vector<pid_t> liveCarriers(const std::string& mark) {
  std::vector<pid_t> live;
  for (const ProcessEntry& entry : processTable()) {
    if (entry.alive && entry.pid != ::getpid() && carriesMark(entry.pid, mark)) live.push_back(entry.pid);
  }
  return live;
}

} // namespace

void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

void endDescendants(const std::string& runMark) {
  const auto start = std::chrono::steady_clock::now();
  std::set<pid_t> terminated;
  // Repeated until none is left: a process may fork between the scan and the signal, and with this process a
  // subreaper, the children of one that ends come to it and are found by the next scan.
  for (;;) {
    std::vector<pid_t> live = liveDescendants(::getpid());
    const std::vector<pid_t> carriers = liveCarriers(runMark);
    live.insert(live.end(), carriers.begin(), carriers.end());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (live.empty() || elapsed > kEndBound) return;
    for (const pid_t pid : live) {
      if (elapsed >= kTermGrace) {
        ::kill(pid, SIGKILL);
      } else if (terminated.insert(pid).second) {
        ::kill(pid, SIGTERM);
        // A stopped process handles SIGTERM only once continued.
        ::kill(pid, SIGCONT);
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

OrphansPassBy::OrphansPassBy() {
  ::prctl(PR_GET_CHILD_SUBREAPER, &adopted_);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

OrphansPassBy::~OrphansPassBy() { ::prctl(PR_SET_CHILD_SUBREAPER, adopted_); }

} // namespace zarn::test
