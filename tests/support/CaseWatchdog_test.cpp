#include "support/ProcessScan.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnWithOutput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace zarn {
namespace {

namespace fs = std::filesystem;

/// Well past the hanging case's limit and the watchdog's clean-up, and short of the minute for which the process
/// holding the program's standard error sleeps, so that output kept open shows as such.
constexpr auto kBound = std::chrono::seconds(30);

/// Everything written to `fd` until its last writer closed it; nothing when that takes longer than `bound`.
std::optional<std::string> readUntilClosed(int fd, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return text;
    if (got > 0) text.append(buffer, static_cast<size_t>(got));
  }
}

/// "exit N" or "signal N", from a status as waitpid gives it.
std::string howItEnded(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "neither";
}

struct EndingCase {
  const char* name;
  /// Long enough for the case to start its processes, even under ThreadSanitizer on a busy machine.
  const char* caseTimeout;
  const char* message;
  std::string ending; ///< as howItEnded says it
};

void PrintTo(const EndingCase& row, std::ostream* out) { *out << row.name; }

class ProgramEndTest : public ::testing::TestWithParam<EndingCase> {};

// A program of cases that make a temporary folder, start a process holding its standard error and one detached in
// a session of its own, then hang or exit (tests/support/HangingCase.cpp).
TEST_P(ProgramEndTest, EndsEverythingTheProgramStartedAndClosesItsOutput) {
  const EndingCase& row = GetParam();
  test::TempDir folder;
  const fs::path programTemp = folder / "tmp";
  fs::create_directories(programTemp);
  test::ScopedEnvironment environment;
  environment.set("ZARN_HANGING_CASE_FOLDER", folder.path().string());
  environment.set("TMPDIR", programTemp.string());
  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  const pid_t program = test::spawnWithOutputTo(
      {ZARN_HANGING_CASE, std::string("--gtest_filter=HangingCase.") + row.name, row.caseTimeout}, output[1]);
  ::close(output[1]);
  ASSERT_NE(program, 0);

  const std::optional<std::string> text = readUntilClosed(output[0], kBound);
  ::close(output[0]);
  const auto startedHere = [&](const std::string& commandLine) {
    return commandLine.find(folder.path().string()) != std::string::npos;
  };
  if (!text) {
    // What this check is about went wrong: the test still ends what it started.
    ::kill(program, SIGKILL);
    for (const auto& [pid, commandLine] : test::processesWhere(startedHere)) ::kill(pid, SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  // This program adopts orphans: what the ended program left it (its processes, ended) is reaped here, so that no
  // later case finds a child of this one.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  ASSERT_TRUE(text.has_value()) << "the program's output was still open after " << kBound.count() << " s";
  EXPECT_NE(text->find(std::string("HangingCase.") + row.name + row.message), std::string::npos) << *text;
  EXPECT_EQ(howItEnded(status), row.ending);
  EXPECT_EQ(test::processesWhere(startedHere), (std::map<pid_t, std::string>{}));
  std::error_code ec;
  for (const fs::directory_entry& left : fs::directory_iterator(programTemp, ec)) {
    ADD_FAILURE() << "the program left " << left.path();
  }
}

const EndingCase kEndings[] = {
    {"Hangs", "--zarn_case_timeout=5", " did not finish within 5 s\n", "signal " + std::to_string(SIGABRT)},
    {"HangsLettingOrphansPass", "--zarn_case_timeout=5", " did not finish within 5 s\n",
     "signal " + std::to_string(SIGABRT)},
    {"Exits", "--zarn_case_timeout=20", " ended the program before its suite finished\n",
     "exit " + std::to_string(EXIT_FAILURE)},
};

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace zarn
