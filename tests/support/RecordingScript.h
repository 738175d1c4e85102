#pragma once

#include "support/TempDir.h"

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// Stand-in programs that write down how they were started, for tests of code that starts other programs.
namespace zarn::test {

/// `text` as one single-quoted shell word.
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

/// Script lines that write the script's argument count, its arguments one a line, then the output of
/// `moreCommands` (shell commands, may be empty) into `record`. The file appears whole, by a rename, so a test
/// that waits for it never reads part of it.
inline std::string recordingScriptLines(const std::filesystem::path& record, const std::string& moreCommands = {}) {
  const std::string target = shellQuoted(record.string());
  const std::string partial = shellQuoted(record.string() + ".partial");
  return "{ printf '%s\\n' \"$#\" \"$@\"; " + moreCommands + "\n} > " + partial + " && /bin/mv " + partial + " " +
         target + "\n";
}

/// What a recording script wrote down.
struct RecordedRun {
  bool found = false;
  std::vector<std::string> arguments;
  std::vector<std::string> moreLines; ///< the output of the script's further commands, one entry a line
};

inline RecordedRun readRecordedRun(const std::filesystem::path& record) {
  RecordedRun run;
  std::istringstream in(readFile(record));
  std::string line;
  if (!std::getline(in, line)) return run;
  run.found = true;
  const std::size_t count = std::stoul(line);
  while (run.arguments.size() < count && std::getline(in, line)) run.arguments.push_back(line);
  while (std::getline(in, line)) run.moreLines.push_back(line);
  return run;
}

/// True when this process has no child left, not even a zombie: what starting a program detached must leave. The
/// test program adopts orphans (support/ProcessTree.h), so a case that checks this holds an OrphansPassBy while it
/// starts the program.
inline bool noChildProcessLeft() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace zarn::test
