/*
 * Tests the process helpers against real child processes. These are PATH lookup, detached starts,
 * runs that collect output, and checks for running processes by name. Probe scripts write what
 * they see, such as their working folder, standard input, group, session, open descriptors and
 * ignored signals, to a record file that the test waits for and reads. Detached starts are checked
 * with a seccomp filter that makes chosen system calls fail, and the failure cases must report the
 * errno of the step that failed. After every start, no child of the test process may be left
 * behind.
 */
#include "platform/process.h"

#include "platform/startup_signals.h"
#include "support/Executables.h"
#include "support/ProcessTree.h"
#include "support/RecordingScript.h"
#include "support/ScopedEnvironment.h"
#include "support/SignalDisposition.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <cstddef>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace zarn {
namespace {

using Arguments = std::vector<std::string>;

TEST(FindProgram, SearchesPathInOrderForExecutableFiles) {
  test::TempDir dir;
  test::writeScript(dir / "first" / "tool", "exit 0\n");
  test::writeScript(dir / "second" / "tool", "exit 0\n");
  test::writeFile(dir / "plain" / "tool", "not executable");
  fs::create_directories(dir / "folder" / "tool");
  test::ScopedEnvironment env;
  // The first three entries are a plain file, a folder and a missing folder with the same name.
  // Each must be skipped before the executable in "first" is found, and "second" must never be
  // reached.
  env.set("PATH", (dir / "plain").string() + ":" + (dir / "folder").string() + ":" + (dir / "missing").string() +
                      ":" + (dir / "first").string() + ":" + (dir / "second").string());

  EXPECT_EQ(findProgram("tool"), (dir / "first" / "tool").string());
  EXPECT_EQ(findProgram("absent"), "");
  // An empty name gives "", not a PATH folder.
  EXPECT_EQ(findProgram(""), "");
}

TEST(FindProgram, NameWithASlashIsTakenAsAPathAndMadeAbsolute) {
  // A name containing a slash skips the PATH search. The program need not exist, and a relative
  // name is joined to the current folder.
  EXPECT_EQ(findProgram("/no/such/program"), "/no/such/program");
  EXPECT_EQ(findProgram("sub/program"), (fs::current_path() / "sub/program").string());
}

TEST(StartDetachedProcess, ProgramRunsInItsOwnSessionWithNothingOfOursInherited) {
  test::TempDir dir;
  const fs::path workFolder = dir / "work \xc3\xa4";
  fs::create_directories(workFolder);
  const fs::path record = dir / "record";
  // Field 5 of the stat line is the process group, field 6 the session.
  test::writeScript(dir / "probe", test::recordingScriptLines(record, "pwd -P; readlink /proc/$$/fd/0; "
                                                                      "read -r p c s pp pgrp sid rest < /proc/$$/stat; "
                                                                      "echo $pgrp; echo $sid; "
                                                                      "if [ -e /proc/$$/fd/50 ]; then echo open; "
                                                                      "else echo closed; fi"));
  // A descriptor opened without close-on-exec, as a library might leave one.
  const int leaked = open("/dev/null", O_RDONLY);
  // Fixing the leak at descriptor 50 lets the probe script test a known number.
  ASSERT_EQ(dup2(leaked, 50), 50);

  const test::OrphansPassBy orphansPassBy;
  // 0 means success; the failure cases below return an errno.
  EXPECT_EQ(startDetachedProcess({(dir / "probe").string(), "one arg"}, workFolder.string()), 0);
  close(50);
  close(leaked);
  // The detached program must not be a child of this process, and nothing of ours may be left to
  // reap.
  EXPECT_TRUE(test::noChildProcessLeft());

  ASSERT_TRUE(test::waitForFile(record));
  const test::RecordedRun run = test::readRecordedRun(record);
  EXPECT_EQ(run.arguments, Arguments{"one arg"});
  ASSERT_EQ(run.moreLines.size(), 5u);
  // canonical() resolves the path the same way pwd -P does, so the two strings can be compared
  // directly.
  EXPECT_EQ(run.moreLines[0], fs::canonical(workFolder).string());
  EXPECT_EQ(run.moreLines[1], "/dev/null");
  // A different group and session show that the program got its own session.
  EXPECT_NE(run.moreLines[2], std::to_string(getpgrp()));
  EXPECT_NE(run.moreLines[3], std::to_string(getsid(0)));
  EXPECT_EQ(run.moreLines[4], "closed");
}

TEST(StartedProgram, GetsTheDefaultBrokenPipeSignalBackFromAProgramThatIgnoresIt) {
  // From here on this test process ignores SIGPIPE, and children would inherit that unless the
  // start code resets it.
  ignoreBrokenPipeSignal();
  ASSERT_EQ(test::processIgnores(getpid(), SIGPIPE), std::optional<bool>(true));
  test::TempDir dir;
  const fs::path record = dir / "record";
  test::writeScript(dir / "probe", "grep ^SigIgn: /proc/self/status > '" + record.string() + ".tmp' && mv '" +
                                       record.string() + ".tmp' '" + record.string() + "'\n");

  // grep reads its own status file here, so the SigIgn line describes the child process, not this
  // one.
  const std::optional<std::string> waited = runProcessForOutput({"grep", "^SigIgn:", "/proc/self/status"});
  ASSERT_TRUE(waited);
  EXPECT_EQ(test::statusIgnores(*waited, SIGPIPE), std::optional<bool>(false)) << *waited;

  // Adopted, the probe would stay this program's child once it ended, for later cases to find.
  const test::OrphansPassBy orphansPassBy;
  ASSERT_EQ(startDetachedProcess({(dir / "probe").string()}, {}), 0);
  ASSERT_TRUE(test::waitForFile(record));
  const std::string detached = test::readFile(record);
  EXPECT_EQ(test::statusIgnores(detached, SIGPIPE), std::optional<bool>(false)) << detached;
}

/// Makes the given system calls fail with ENOSYS in this process and every process it starts, as an older kernel
/// or a seccomp sandbox would.
bool refuseSystemCalls(const std::vector<int>& numbers) {
  // Loads the system call number. Each listed number then makes the filter return ENOSYS, and any
  // other call is allowed.
  std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  for (const int number : numbers) {
    // When the number matches, the jump falls through to the next instruction, which returns the
    // error. Otherwise it skips that one instruction and moves on to the next check.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // The no-new-privileges flag lets an unprivileged process install a seccomp filter.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

struct RefusedCallsCase {
  const char* name;
  std::vector<int> systemCalls;
};

class StrayDescriptorTest : public ::testing::TestWithParam<RefusedCallsCase> {};

TEST_P(StrayDescriptorTest, IsNotInheritedWhenCloseRangeIsRefused) {
  test::TempDir dir;
  const fs::path record = dir / "record";
  const char* probe = "if [ -e /proc/$$/fd/50 ]; then echo open; else echo closed; fi";
  test::writeScript(dir / "probe", test::recordingScriptLines(record, probe));
  // The refusal cannot be undone, so it is made in a child of the test that starts the probe and ends. The probe,
  // orphaned when the child ends, must not become this program's child.
  const test::OrphansPassBy orphansPassBy;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int leaked = open("/dev/null", O_RDONLY);
    // Each exit code from 2 to 4 marks a different failed step in the child, since gtest
    // assertions cannot report from a forked child.
    if (dup2(leaked, 50) != 50 || !refuseSystemCalls(GetParam().systemCalls)) _exit(2);
    // Probes close_range on an unused descriptor, 60, to confirm the filter really refuses the
    // call before the start is tried.
    if (syscall(SYS_close_range, 60, 60, 0) != -1 || errno != ENOSYS) _exit(3);
    _exit(startDetachedProcess({(dir / "probe").string()}, {}) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  ASSERT_TRUE(test::waitForFile(record));
  EXPECT_EQ(test::readRecordedRun(record).moreLines, Arguments{"closed"});
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StrayDescriptorTest,
    ::testing::Values(RefusedCallsCase{"CloseRange", {SYS_close_range}},
                      RefusedCallsCase{"CloseRangeAndDescriptorList", {SYS_close_range, SYS_getdents64}}),
    [](const ::testing::TestParamInfo<RefusedCallsCase>& row) { return std::string(row.param.name); });

struct StartFailureCase {
  const char* name;
  std::function<void(const test::TempDir&)> prepare;
  const char* program;    ///< under the temp folder, or a bare name looked up on PATH
  const char* workFolder; ///< under the temp folder
  int expectedError;
};

class StartDetachedFailureTest : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(StartDetachedFailureTest, ReportsTheErrorNumberOfTheFailedStep) {
  const StartFailureCase& c = GetParam();
  test::TempDir dir;
  test::writeScript(dir / "program", "exit 0\n");
  c.prepare(dir);
  // A leading '/' marks a name under the temp folder. Any other name is passed bare so it is
  // looked up on PATH.
  const std::string program = std::string(c.program).find('/') == 0 ? (dir.path().string() + c.program) : c.program;
  const test::OrphansPassBy orphansPassBy;
  EXPECT_EQ(startDetachedProcess({program}, (dir / c.workFolder).string()), c.expectedError);
  EXPECT_TRUE(test::noChildProcessLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartDetachedFailureTest,
    ::testing::Values(
        StartFailureCase{"MissingWorkFolder", [](const test::TempDir&) {}, "/program", "missing", ENOENT},
        StartFailureCase{"WorkFolderIsAFile", [](const test::TempDir& d) { test::writeFile(d / "file", "x"); },
                         "/program", "file", ENOTDIR},
        StartFailureCase{"MissingProgram", [](const test::TempDir&) {}, "/absent", ".", ENOENT},
        StartFailureCase{"ProgramNotOnPath", [](const test::TempDir&) {}, "zarn-no-such-program", ".", ENOENT},
        StartFailureCase{"NotExecutable", [](const test::TempDir& d) { test::writeFile(d / "data", "x"); },
                         "/data", ".", EACCES},
        StartFailureCase{"ProgramIsAFolder", [](const test::TempDir& d) { fs::create_directories(d / "dir"); },
                         "/dir", ".", EACCES}),
    [](const ::testing::TestParamInfo<StartFailureCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(RunProcessForOutput, GivesStandardOutputOfASuccessfulRunOnly) {
  test::TempDir dir;
  // Reading standard input must end at once: the program gets /dev/null, not the launcher's terminal.
  test::writeScript(dir / "ok", "cat; printf 'line one\\nline \\342\\202\\254 two\\n'\n");
  test::writeScript(dir / "fails", "echo partial; exit 3\n");
  test::writeScript(dir / "killed", "echo partial; kill -9 $$\n");

  EXPECT_EQ(runProcessForOutput({(dir / "ok").string()}),
            std::optional<std::string>("line one\nline \xe2\x82\xac two\n"));
  // A nonzero exit gives nullopt even though the script already printed "partial".
  EXPECT_EQ(runProcessForOutput({(dir / "fails").string()}), std::nullopt);
  // Death by a signal also gives nullopt, and so does a program that cannot be started.
  EXPECT_EQ(runProcessForOutput({(dir / "killed").string()}), std::nullopt);
  EXPECT_EQ(runProcessForOutput({(dir / "absent").string()}), std::nullopt);
  EXPECT_TRUE(test::noChildProcessLeft());
}

/// A copy of sleep under a name of this test's own, so that parallel tests never see each other's processes.
/// The name is longer than the kernel keeps, and its case is mixed.
class RunningProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps parallel test runs apart.
    name_ = "Zarn" + std::to_string(getpid()) + "SleepingProbe";
    fs::copy_file("/bin/sleep", dir_ / name_);
  }

  pid_t startSleeper() const {
    const std::string program = (dir_ / name_).string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
    pid_t pid = 0;
    // The sleeper is started directly with posix_spawn, outside the code under test, so it stays
    // this test's child and can be killed and reaped here.
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    return pid;
  }

  std::string lowerCaseName() const {
    std::string lower = name_;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }

  std::string name_;

private:
  test::TempDir dir_;
};

TEST_F(RunningProcessTest, LiveProcessCountsInAnyLetterCase) {
  EXPECT_FALSE(isProcessRunning(name_));
  const pid_t pid = startSleeper();
  EXPECT_TRUE(isProcessRunning(name_));
  EXPECT_TRUE(isProcessRunning(lowerCaseName()));
  // A name with an extra leading letter must not match, so the comparison covers the whole name
  // rather than any part of it.
  EXPECT_FALSE(isProcessRunning("x" + name_));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST_F(RunningProcessTest, ZombieAndReapedProcessesDoNotCount) {
  const pid_t pid = startSleeper();
  ASSERT_TRUE(isProcessRunning(name_));
  kill(pid, SIGKILL);
  // Waits until the process has ended but leaves it unreaped, a zombie.
  siginfo_t info{};
  // WNOWAIT reports the exit but leaves the process unreaped, so it stays a zombie while
  // isProcessRunning is called.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(isProcessRunning(name_));
  waitpid(pid, nullptr, 0);
  // After reaping the process is gone, and it still must not count.
  EXPECT_FALSE(isProcessRunning(name_));
}

} // namespace
} // namespace zarn
