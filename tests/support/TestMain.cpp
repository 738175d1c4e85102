// The main of every test program. CTest runs one GoogleTest suite per process (cmake/TestSuites.cmake) and passes
// each case's time limit as --zarn_case_timeout=SECONDS; the program then fails on its own, naming the case, when
// a case runs past it, and when it ends before all its cases have run; either way it ends every process it started
// and removes its temporary folders.
#include "support/CaseWatchdog.h"
#include "support/ProcessTree.h"
#include "support/RunMark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kCaseTimeoutFlag = "--zarn_case_timeout=";

// What an exit handler needs to know: whether the run got to its end, and which case (or suite set-up or
// tear-down) ran last. A case may call exit() from any of its threads.
struct RunProgress {
  std::mutex mutex;
  pid_t program = 0;
  bool deathTestChild = false;
  std::string lastStage;
  bool finished = false;
};
RunProgress progress;
// Set before any thread starts and kept to the end.
std::string runMark;

// exit() reached before the run's end, with whatever status, hides every later case of the suite: the program
// fails instead, naming the case. Children forked by a case run the same handlers and are left alone, and so is
// the child of a death test in the "threadsafe" style, which runs this program again to reach its exit.
void failUnlessFinished() {
  const std::lock_guard lock(progress.mutex);
  if (progress.finished || progress.deathTestChild || getpid() != progress.program) return;
  const std::string message = progress.lastStage + " ended the program before its suite finished\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
  zarn::test::abandonRun(runMark);
  _exit(EXIT_FAILURE);
}

class CaseEvents : public testing::EmptyTestEventListener {
public:
  explicit CaseEvents(zarn::test::CaseWatchdog* watchdog) : watchdog_(watchdog) {}

  // A suite's own set-up and tear-down (SetUpTestSuite, TearDownTestSuite) are watched as one more case each.
  void OnTestSuiteStart(const testing::TestSuite& suite) override {
    arm(std::string("the set-up of ") + suite.name());
  }

  void OnTestStart(const testing::TestInfo& info) override {
    arm(std::string(info.test_suite_name()) + "." + info.name());
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    arm(std::string("the tear-down of ") + info.test_suite_name());
  }

  void OnTestSuiteEnd(const testing::TestSuite&) override {
    if (watchdog_) watchdog_->disarm();
  }

private:
  void arm(std::string stage) {
    {
      const std::lock_guard lock(progress.mutex);
      progress.lastStage = stage;
    }
    if (watchdog_) watchdog_->arm(std::move(stage));
  }

  zarn::test::CaseWatchdog* watchdog_;
};

// The case limit among the arguments GoogleTest left; nothing when absent, as in a run by hand.
std::optional<std::chrono::seconds> caseTimeout(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(kCaseTimeoutFlag)) continue;
    const std::string_view value = argument.substr(kCaseTimeoutFlag.size());
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc{} || end != value.data() + value.size() || seconds <= 0) {
      std::fprintf(stderr, "%s: the limit must be a positive number of seconds\n", argv[i]);
      std::exit(EXIT_FAILURE);
    }
    return std::chrono::seconds(seconds);
  }
  return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
  zarn::test::adoptOrphans();
  testing::InitGoogleTest(&argc, argv);
  progress.program = getpid();
  progress.deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
  const std::optional<std::chrono::seconds> limit = caseTimeout(argc, argv);
  runMark = zarn::test::markRun();
  std::unique_ptr<zarn::test::CaseWatchdog> watchdog;
  if (limit) watchdog = std::make_unique<zarn::test::CaseWatchdog>(*limit, [] { zarn::test::abandonRun(runMark); });

  std::atexit(failUnlessFinished);
  std::at_quick_exit(failUnlessFinished);
  testing::UnitTest::GetInstance()->listeners().Append(new CaseEvents(watchdog.get()));
  const int result = RUN_ALL_TESTS();
  {
    const std::lock_guard lock(progress.mutex);
    progress.finished = true;
  }
  return result;
}
