#include "support/Executables.h"
#include "support/ProcessScan.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

extern char** environ;

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// Past the stage's own ten seconds for ending what it started.
constexpr auto kStageBound = 30s;

/// Polls `met` until it holds or the bound passes; whether it held.
template <typename Condition> bool holdsWithinBound(Condition met) {
  const auto deadline = std::chrono::steady_clock::now() + kStageBound;
  while (!met()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A stage of the test command (scripts/stage-session.sh, started in a session of its own as scripts/test.sh does)
// whose command leaves two processes in sessions of their own: one carries a folder below the stage's as TMPDIR,
// the other a folder whose name only begins with the stage folder's.
TEST(StageSession, EndsWhatCarriesItsFolderOrOneBelowItAndNothingBeside) {
  test::TempDir folder;
  fs::create_directories(folder / "tmp");
  for (const char* name : {"below", "beside"}) ASSERT_TRUE(fs::copy_file("/bin/sleep", folder / name));
  const fs::path go = folder / "go";
  test::writeScript(folder / "command", "setsid env TMPDIR=\"$TMPDIR/below\" '" + (folder / "below").string() +
                                            "' 600 &\nsetsid env TMPDIR=\"$TMPDIR-other\" '" +
                                            (folder / "beside").string() + "' 600 &\nwhile [ ! -e '" +
                                            go.string() + "' ]; do sleep 0.05; done\n");
  test::ScopedEnvironment environment;
  environment.set("TMPDIR", (folder / "tmp").string());
  const std::string script = ZARN_STAGE_SESSION;
  const std::string command = (folder / "command").string();
  char* argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()), const_cast<char*>(command.c_str()),
                  nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t stage = 0;
  const int spawned = posix_spawnp(&stage, "bash", nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);

  const auto running = [&](const char* name) {
    const std::string program = (folder / name).string() + " ";
    return test::processesWhere([&](const std::string& line) { return line.starts_with(program); });
  };
  // Both run under their own names, in sessions of their own, before the stage's command ends.
  const bool started = holdsWithinBound([&] { return !running("below").empty() && !running("beside").empty(); });
  test::writeFile(go, "");
  int status = 0;
  const bool stageEnded = holdsWithinBound([&] { return ::waitpid(stage, &status, WNOHANG) == stage; });
  const std::map<pid_t, std::string> below = running("below");
  const std::map<pid_t, std::string> beside = running("beside");

  // Whatever is left ends here; this program adopts both once the command is gone, and reaps them.
  if (!stageEnded) {
    ::kill(stage, SIGKILL);
    ::waitpid(stage, nullptr, 0);
  }
  for (const char* name : {"below", "beside"}) {
    for (const auto& [pid, line] : running(name)) ::kill(pid, SIGKILL);
  }
  holdsWithinBound([&] { return running("below").empty() && running("beside").empty(); });
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }

  ASSERT_TRUE(started);
  ASSERT_TRUE(stageEnded) << "the stage did not end within " << kStageBound.count() << " s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(below.empty()) << "a process with TMPDIR below the stage's folder outlived the stage";
  EXPECT_EQ(beside.size(), 1u) << "a process with TMPDIR beside the stage's folder was ended";
  EXPECT_TRUE(fs::is_empty(folder / "tmp")) << "the stage's folder is removed";
}

} // namespace
} // namespace zarn
