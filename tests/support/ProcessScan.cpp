/*
 * Scans a process table folder and keeps, by process id, the command line of each numeric entry
 * that the caller's predicate accepts.
 */
#include "support/ProcessScan.h"

#include "support/FileReading.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn::test {

std::map<pid_t, std::string> processesWhere(const std::function<bool(const std::string& commandLine)>& wanted,
                                            const fs::path& processTable) {
  std::map<pid_t, std::string> found;
  std::error_code ec;
  // The error_code increment: the listing itself may fail part-way, and then the scan ends with what it has.
  for (fs::directory_iterator it(processTable, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only all-digit names are processes; others, such as self, are skipped and never reach
    // std::stol.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    std::optional<std::string> commandLine = readFileIfPresent(it->path() / "cmdline");
    if (!commandLine) continue;
    // Each NUL after an argument becomes a space, so /bin/tool\0--flag\0 reads as "/bin/tool
    // --flag ".
    std::replace(commandLine->begin(), commandLine->end(), '\0', ' ');
    if (wanted(*commandLine)) found.emplace(static_cast<pid_t>(std::stol(name)), std::move(*commandLine));
  }
  return found;
}

} // namespace zarn::test
