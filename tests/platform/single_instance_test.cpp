#include "platform/single_instance.h"

#include "platform/process.h"

#include "support/Executables.h"
#include "support/ProcessTree.h"
#include "support/RecordingScript.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using Outcome = SingleInstanceGuard::Outcome;

/// Each test has a runtime folder of its own, so that neither parallel tests nor a running launcher interfere.
class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override { env_.set("XDG_RUNTIME_DIR", runtime_.path().string()); }

  /// What a fresh guard in a forked child process gets.
  static Outcome outcomeInAnotherProcess() {
    const pid_t child = fork();
    if (child == 0) {
      SingleInstanceGuard guard;
      _exit(static_cast<int>(guard.acquire()));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return static_cast<Outcome>(WEXITSTATUS(status));
  }

  test::TempDir runtime_;

private:
  test::ScopedEnvironment env_;
};

TEST_F(SingleInstanceTest, LockFileLivesInTheRuntimeFolder) {
  EXPECT_EQ(singleInstanceLockPath(), (runtime_ / "ZarnLauncherSingleInstanceMutex.lock").string());
  SingleInstanceGuard guard;
  EXPECT_EQ(guard.acquire(), Outcome::Acquired);
  EXPECT_TRUE(fs::is_regular_file(singleInstanceLockPath()));
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderTheTempFolderHoldsOneLockPerUser) {
  test::TempDir temp;
  test::ScopedEnvironment env;
  env.set("XDG_RUNTIME_DIR", "");
  env.set("TMPDIR", temp.path().string());
  EXPECT_EQ(singleInstanceLockPath(),
            (temp / ("ZarnLauncherSingleInstanceMutex-" + std::to_string(getuid()) + ".lock")).string());
  SingleInstanceGuard guard;
  EXPECT_EQ(guard.acquire(), Outcome::Acquired);
  EXPECT_EQ(outcomeInAnotherProcess(), Outcome::AlreadyRunning);
}

TEST_F(SingleInstanceTest, SecondProcessFindsItRunningUntilTheFirstReleases) {
  SingleInstanceGuard guard;
  ASSERT_EQ(guard.acquire(), Outcome::Acquired);
  EXPECT_EQ(guard.acquire(), Outcome::Acquired);
  EXPECT_EQ(outcomeInAnotherProcess(), Outcome::AlreadyRunning);
  guard.release();
  EXPECT_EQ(outcomeInAnotherProcess(), Outcome::Acquired);
}

TEST_F(SingleInstanceTest, LockIsDroppedWhenTheGuardGoes) {
  {
    SingleInstanceGuard guard;
    ASSERT_EQ(guard.acquire(), Outcome::Acquired);
    // Another open of the same file inside one process conflicts as well: the lock belongs to the open file.
    SingleInstanceGuard second;
    EXPECT_EQ(second.acquire(), Outcome::AlreadyRunning);
  }
  SingleInstanceGuard later;
  EXPECT_EQ(later.acquire(), Outcome::Acquired);
}

TEST_F(SingleInstanceTest, UnusableLockFolderRunsUnguarded) {
  test::ScopedEnvironment env;
  env.set("XDG_RUNTIME_DIR", (runtime_ / "missing").string());
  SingleInstanceGuard guard;
  EXPECT_EQ(guard.acquire(), Outcome::Unguarded);
}

TEST_F(SingleInstanceTest, ProgramsStartedByTheLauncherDoNotInheritTheLock) {
  SingleInstanceGuard guard;
  ASSERT_EQ(guard.acquire(), Outcome::Acquired);
  // The program stays alive until the test is done with it (at most about 30 s), holding whatever it inherited.
  const fs::path started = runtime_ / "started";
  const fs::path stop = runtime_ / "stop";
  const fs::path stopped = runtime_ / "stopped";
  test::writeScript(runtime_ / "lingering", "touch " + test::shellQuoted(started.string()) +
                                                "\ni=0\nwhile [ ! -e " + test::shellQuoted(stop.string()) +
                                                " ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done\ntouch " +
                                                test::shellQuoted(stopped.string()) + "\n");
  // Adopted, the program would stay this test program's child once it ended, for later cases to find.
  const test::OrphansPassBy orphansPassBy;
  ASSERT_EQ(startDetachedProcess({(runtime_ / "lingering").string()}, {}), 0);
  ASSERT_TRUE(test::waitForFile(started));

  guard.release();
  EXPECT_EQ(outcomeInAnotherProcess(), Outcome::Acquired);
  test::writeFile(stop, "");
  EXPECT_TRUE(test::waitForFile(stopped));
}

TEST(SingleInstanceMessage, IsTheLaunchersLine) {
  EXPECT_STREQ(kAlreadyRunningMessage, "[Launcher] ZARN Launcher is already running.\n");
}

} // namespace
} // namespace zarn
