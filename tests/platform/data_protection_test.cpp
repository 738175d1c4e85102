/*
 * Tests the per-user sealing of secrets, where a 32-byte key file under the user's config folder
 * seals and opens text. The fixture points XDG_CONFIG_HOME at a fresh temporary folder, so each
 * test starts with no key and the key lands at TELVOR/user.key inside it. Cases cover round trips,
 * damage, rebuilt or tightened keys, symbolic links, key files that must be refused and left
 * alone, several processes creating the first key at once, and a user with no config folder.
 * Refusal cases run in forked children so each sees its own once-per-process error line.
 */
#include "platform/data_protection.h"

#include "platform/folders.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace zarn {
namespace {

class DataProtectionTest : public testing::Test {
protected:
  DataProtectionTest() { env_.set("XDG_CONFIG_HOME", dir_.path().string()); }
  fs::path keyFile() const { return dir_ / "TELVOR" / "user.key"; }

  test::TempDir dir_;
  test::ScopedEnvironment env_;
};

TEST_F(DataProtectionTest, RoundTripsWithAPrivateKeyFile) {
  const std::string secret = "1//0g-refresh_token";
  const std::string sealed = protectForCurrentUser(secret);
  ASSERT_TRUE(isProtectedText(sealed));
  EXPECT_EQ(sealed.find(secret), std::string::npos);
  // Sealing the same text twice must give different output, so the sealed form is not a fixed
  // function of the text.
  EXPECT_NE(sealed, protectForCurrentUser(secret));
  EXPECT_EQ(unprotectForCurrentUser(sealed), secret);

  struct stat info {};
  ASSERT_EQ(stat(keyFile().c_str(), &info), 0);
  // The key is created owner-only (0600) and exactly 32 bytes long.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST_F(DataProtectionTest, AnotherKeyOrDamageCannotOpenIt) {
  const std::string sealed = protectForCurrentUser("secret");
  std::string damaged = sealed;
  // Swaps one character near the end for A or B, whichever differs, so the damaged text never
  // equals the original.
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(unprotectForCurrentUser(damaged), std::nullopt);
  EXPECT_EQ(unprotectForCurrentUser(sealed.substr(0, 24)), std::nullopt);

  fs::remove(keyFile());
  // Opening with no key must fail without creating one; only sealing makes a new key, and that key
  // still cannot open the old text.
  EXPECT_EQ(unprotectForCurrentUser(sealed), std::nullopt);
  EXPECT_FALSE(fs::exists(keyFile()));
  ASSERT_FALSE(protectForCurrentUser("other").empty());
  EXPECT_EQ(unprotectForCurrentUser(sealed), std::nullopt);
}

struct DamagedKeyCase {
  const char* name;
  std::string content;
};

class DamagedKeyTest : public DataProtectionTest, public testing::WithParamInterface<DamagedKeyCase> {};

TEST_P(DamagedKeyTest, IsReplacedByAWholeKey) {
  test::writeFile(keyFile(), GetParam().content);
  const std::string sealed = protectForCurrentUser("secret");
  ASSERT_FALSE(sealed.empty());
  EXPECT_EQ(unprotectForCurrentUser(sealed), "secret");
  // Empty, 5-byte and 33-byte files are all discarded and replaced by a new 32-byte key that then
  // seals and opens.
  EXPECT_EQ(fs::file_size(keyFile()), 32u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DamagedKeyTest,
                         testing::Values(DamagedKeyCase{"Empty", ""}, DamagedKeyCase{"Short", "12345"},
                                         DamagedKeyCase{"Long", std::string(33, 'k')}),
                         [](const testing::TestParamInfo<DamagedKeyCase>& row) { return row.param.name; });

TEST_F(DataProtectionTest, OurKeyOpenToOthersIsMadePrivateAndKept) {
  const std::string sealed = protectForCurrentUser("secret");
  // A key of ours that others may read is still used, and afterwards its mode is narrowed to owner
  // read and write.
  ASSERT_EQ(chmod(keyFile().c_str(), 0644), 0);
  EXPECT_EQ(unprotectForCurrentUser(sealed), "secret");
  EXPECT_EQ(fs::status(keyFile()).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DataProtectionTest, LinkToAPrivateKeyOfOursIsUsed) {
  const std::string key(32, 'k');
  fs::create_directories(keyFile().parent_path());
  test::writeFile(dir_ / "elsewhere", key);
  ASSERT_EQ(chmod((dir_ / "elsewhere").c_str(), 0600), 0);
  // The key file is a link to an owner-only 32-byte file elsewhere; sealing must follow the link
  // rather than replace it.
  fs::create_symlink(dir_ / "elsewhere", keyFile());

  const std::string sealed = protectForCurrentUser("secret");
  ASSERT_TRUE(isProtectedText(sealed));
  EXPECT_EQ(unprotectForCurrentUser(sealed), "secret");

  // Both the link and the target's bytes stay as they were.
  EXPECT_TRUE(fs::is_symlink(keyFile()));
  EXPECT_EQ(test::readFile(dir_ / "elsewhere"), key);
  // The linked key is the one that sealed it: the same bytes in a file of our own open it too.
  fs::remove(keyFile());
  fs::copy_file(dir_ / "elsewhere", keyFile());
  EXPECT_EQ(unprotectForCurrentUser(sealed), "secret");
}

struct RefusedKeyCase {
  const char* name;
  /// Puts something at the key file's name that must not be used; false when this machine cannot.
  bool (*plant)(const fs::path& keyFile, const fs::path& elsewhere);
  /// Why it is refused, as the line on standard error gives it.
  const char* reason;
};

class RefusedKeyTest : public DataProtectionTest, public testing::WithParamInterface<RefusedKeyCase> {
protected:
  /// Loads `sealed` and saves twice in a child process, so that the once-per-run report is this case's own; true
  /// when every one of them came out empty. The child's standard error goes to `errors`.
  static bool refusedInAFreshProcess(const std::string& sealed, const fs::path& errors) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
      // Exit code 2 marks a setup failure, 1 a key that got used and 0 a full refusal; _exit skips
      // the test framework's exit handlers in the child.
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(2);
      // Sealing twice lets the caller check that the refusal is reported only once per process,
      // while every call still fails.
      const bool refused = !unprotectForCurrentUser(sealed) && protectForCurrentUser("secret").empty() &&
                           protectForCurrentUser("again").empty();
      _exit(refused ? 0 : 1);
    }
    int status = 0;
    // Success needs a normal exit with status 0; a signal or any nonzero code counts as not
    // refused.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_P(RefusedKeyTest, IsLeftAsItIsAndNamedOnceOnStandardError) {
  // A token saved while the key was usable, which the start after the change must fail to read.
  const std::string sealed = protectForCurrentUser("secret");
  ASSERT_TRUE(isProtectedText(sealed));
  // Moves the working key's bytes to an owner-only file elsewhere, which a case may link to,
  // change or give away.
  const std::string key = test::readFile(keyFile());
  fs::remove(keyFile());
  test::writeFile(dir_ / "elsewhere", key);
  ASSERT_EQ(chmod((dir_ / "elsewhere").c_str(), 0600), 0);
  // Cases that need root to change ownership are skipped for other users.
  if (!GetParam().plant(keyFile(), dir_ / "elsewhere")) GTEST_SKIP() << "only root can give a file to another user";
  const std::string targetBytes = test::readFile(dir_ / "elsewhere");
  struct stat planted {};
  struct stat target {};
  // lstat records the planted entry itself and stat its target, so the checks below can see
  // whether either was touched.
  ASSERT_EQ(lstat(keyFile().c_str(), &planted), 0);
  ASSERT_EQ(stat((dir_ / "elsewhere").c_str(), &target), 0);

  ASSERT_TRUE(refusedInAFreshProcess(sealed, dir_ / "errors"));

  // The whole stderr text must be exactly one line naming the key path and the case's reason, so a
  // second report would fail here.
  EXPECT_EQ(test::readFile(dir_ / "errors"), "Launcher: refusing key file " + keyFile().string() + ": " +
                                                 GetParam().reason + "; the sign-in will not be kept.\n");
  struct stat after {};
  ASSERT_EQ(lstat(keyFile().c_str(), &after), 0);
  // Same inode and mode show the planted entry was not replaced, rewritten or chmodded.
  EXPECT_EQ(after.st_ino, planted.st_ino);
  EXPECT_EQ(after.st_mode, planted.st_mode);
  ASSERT_EQ(stat((dir_ / "elsewhere").c_str(), &after), 0);
  // The target must keep its mode and bytes too, so following a link never tightens or rewrites
  // another file.
  EXPECT_EQ(after.st_mode, target.st_mode);
  EXPECT_EQ(test::readFile(dir_ / "elsewhere"), targetBytes);
}

// Returns true so it can end a chain of && in the planting lambdas.
bool linkToElsewhere(const fs::path& keyFile, const fs::path& elsewhere) {
  fs::create_symlink(elsewhere, keyFile);
  return true;
}

bool giveToAnotherUser(const fs::path& file) {
  // Only root may change a file's owner, so for anyone else this returns false and the case is
  // skipped.
  return geteuid() == 0 && chown(file.c_str(), 65534, 65534) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedKeyTest,
    testing::Values(
        RefusedKeyCase{"DanglingLink",
                       [](const fs::path& keyFile, const fs::path& elsewhere) {
                         // The link points at a name in the same folder that is never created.
                         fs::create_symlink(elsewhere.parent_path() / "absent", keyFile);
                         return true;
                       },
                       "it is a symbolic link to a file that does not exist"},
        RefusedKeyCase{"Fifo",
                       [](const fs::path& keyFile, const fs::path&) { return mkfifo(keyFile.c_str(), 0600) == 0; },
                       "it is a FIFO"},
        RefusedKeyCase{"Folder",
                       [](const fs::path& keyFile, const fs::path&) { return fs::create_directory(keyFile); },
                       "it is a folder"},
        RefusedKeyCase{"LinkToAKeyOthersMayRead",
                       [](const fs::path& keyFile, const fs::path& elsewhere) {
                         return chmod(elsewhere.c_str(), 0644) == 0 && linkToElsewhere(keyFile, elsewhere);
                       },
                       "it links to a file that other users may open (mode 0644)"},
        RefusedKeyCase{"LinkToAFifo",
                       [](const fs::path& keyFile, const fs::path& elsewhere) {
                         const fs::path fifo = elsewhere.parent_path() / "fifo";
                         return mkfifo(fifo.c_str(), 0600) == 0 && linkToElsewhere(keyFile, fifo);
                       },
                       "it links to a FIFO"},
        RefusedKeyCase{"LinkToAShortKey",
                       [](const fs::path& keyFile, const fs::path& elsewhere) {
                         // Cutting the target to 5 bytes keeps it owner-only, so only its size is
                         // wrong.
                         fs::resize_file(elsewhere, 5);
                         return linkToElsewhere(keyFile, elsewhere);
                       },
                       "it links to a file that is not a whole key"},
        RefusedKeyCase{"OwnedByAnotherUser",
                       [](const fs::path& keyFile, const fs::path& elsewhere) {
                         // A copy keeps the whole key, so the owner is the only thing wrong.
                         fs::copy_file(elsewhere, keyFile);
                         return giveToAnotherUser(keyFile);
                       },
                       "it belongs to another user"},
        RefusedKeyCase{"LinkToAnotherUsersKey",
                       [](const fs::path& keyFile, const fs::path& elsewhere) {
                         return giveToAnotherUser(elsewhere) && linkToElsewhere(keyFile, elsewhere);
                       },
                       "it links to a file of another user"}),
    [](const testing::TestParamInfo<RefusedKeyCase>& row) { return row.param.name; });

TEST_F(DataProtectionTest, ProcessesRacingToTheFirstKeyAllUseTheSameOne) {
  // Each round uses a fresh config folder, so all eight processes race to create the first key
  // again five times.
  constexpr int kProcesses = 8;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path config = dir_ / ("round" + std::to_string(round));
    env_.set("XDG_CONFIG_HOME", config.string());
    // Nobody writes to this pipe; children block reading it until every copy of the write end is
    // closed.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Every process waits at the gate, so that all of them look for the key at the same moment.
        close(gate[1]);
        char ignored;
        // The read sees end of file once the parent also closes its write end, releasing all
        // children together; the child's own close above is needed or it would never return.
        [[maybe_unused]] const ssize_t got = read(gate[0], &ignored, 1);
        // Each child writes its sealed text outside the TELVOR folder so that folder's entry count
        // stays meaningful.
        test::writeFile(config / ("sealed" + std::to_string(i)), protectForCurrentUser("secret"));
        _exit(0);
      }
      children.push_back(child);
    }
    // Closing both ends only after every fork opens the gate for all children at once.
    close(gate[0]);
    close(gate[1]);
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Every sealed text must open with the one key left, showing all eight processes used the same
    // key.
    for (int i = 0; i < kProcesses; ++i) {
      EXPECT_EQ(unprotectForCurrentUser(test::readFile(config / ("sealed" + std::to_string(i)))), "secret")
          << "round " << round << ", process " << i;
    }
    const fs::path folder = config / "TELVOR";
    // The TELVOR folder must hold just the key file, so no temporary file from a process that lost
    // the race may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "temporary files left";
  }
}

TEST_F(DataProtectionTest, PlainTokensAreNotInTheProtectedForm) {
  EXPECT_FALSE(isProtectedText("1//0gAbc"));
  EXPECT_FALSE(isProtectedText(""));
  EXPECT_EQ(unprotectForCurrentUser("1//0gAbc"), std::nullopt);
}

TEST_F(DataProtectionTest, NoUserFolderMeansNothingIsProtected) {
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  // With neither XDG_CONFIG_HOME nor HOME set there is no place for a key, and sealing returns an
  // empty string.
  EXPECT_EQ(protectForCurrentUser("secret"), "");
}

} // namespace
} // namespace zarn
