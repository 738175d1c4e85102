#include "support/FileReading.h"

#include "support/SleepingProcess.h"
#include "support/SpawnWithOutput.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn {
namespace {

TEST(ReadFileIfPresent, GivesTheWholeFileOrNothing) {
  test::TempDir temp;
  // Larger than one read, with bytes a text read would mangle.
  std::string large(200 * 1024, 'x');
  large[7] = '\0';
  large[100 * 1024] = '\r';
  test::writeFile(temp / "large", large);
  test::writeFile(temp / "empty", "");
  fs::create_directories(temp / "folder");

  struct Case {
    const char* name;
    fs::path path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a file of many reads", temp / "large", large},
      {"an empty file", temp / "empty", std::string()},
      {"a missing file", temp / "missing", std::nullopt},
      // A folder opens like a file, and then its read fails (EISDIR): a read that fails after the open, for certain.
      {"a folder", temp / "folder", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> content;
    ASSERT_NO_THROW(content = test::readFileIfPresent(c.path));
    EXPECT_EQ(content, c.expected);
    EXPECT_EQ(test::readFile(c.path), c.expected.value_or(std::string()));
  }
}

// The failure behind a scan of /proc: the process ends and is reaped between the open of its command line and the
// read, and the read fails with ESRCH.
TEST(ReadToEnd, TheCommandLineOfAProcessReapedAfterTheOpenIsNotThere) {
  test::TempDir temp;
  std::optional<test::SleepingProcess> process(std::in_place, temp / "reaped-after-open");
  ASSERT_TRUE(process->started());
  const fs::path commandLine = "/proc/" + std::to_string(process->pid()) + "/cmdline";
  ASSERT_EQ(test::readFileIfPresent(commandLine), (temp / "reaped-after-open").string() + '\0' + "60" + '\0');

  const int fd = ::open(commandLine.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  process.reset(); // killed and reaped
  std::optional<std::string> content;
  EXPECT_NO_THROW(content = test::readToEnd(fd));
  EXPECT_EQ(content, std::nullopt);
  ::close(fd);
}

TEST(ReadToEnd, ReadsAChildsOutputToItsEndAfterTheChildIsGone) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const pid_t child = test::spawnWithOutputTo({"/bin/sh", "-c", "printf 'first\\nsecond\\000third'"}, fds[1]);
  ::close(fds[1]);
  ASSERT_NE(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_EQ(test::readToEnd(fds[0]), std::string("first\nsecond\0third", 18));
  EXPECT_EQ(test::readToEnd(fds[0]), std::string()) << "at its end the pipe gives nothing more";
  ::close(fds[0]);
}

} // namespace
} // namespace zarn
