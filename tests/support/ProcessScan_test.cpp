#include "support/ProcessScan.h"

#include "support/SleepingProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using Listing = std::map<pid_t, std::string>;

std::function<bool(const std::string&)> mentioning(const fs::path& folder) {
  return [text = folder.string()](const std::string& commandLine) {
    return commandLine.find(text) != std::string::npos;
  };
}

TEST(ProcessesWhere, ListsTheAcceptedProcessesWithTheirCommandLines) {
  test::TempDir temp;
  test::SleepingProcess listed(temp / "listed");
  ASSERT_TRUE(listed.started());
  Listing found;
  ASSERT_NO_THROW(found = test::processesWhere(mentioning(temp.path())));
  EXPECT_EQ(found, (Listing{{listed.pid(), (temp / "listed").string() + " 60 "}}));
}

TEST(ProcessesWhere, ProcessesThatEndDuringTheScanAreLeftOutAndTheScanGoesOn) {
  test::TempDir temp;
  test::SleepingProcess survivor(temp / "survivor");
  ASSERT_TRUE(survivor.started());
  // Started after the survivor and this process, so their entries come after the first one the scan reads.
  std::vector<std::unique_ptr<test::SleepingProcess>> ending;
  for (int i = 0; i < 8; ++i) {
    ending.push_back(std::make_unique<test::SleepingProcess>(temp / ("ending-" + std::to_string(i))));
    ASSERT_TRUE(ending.back()->started());
  }
  const auto accepted = mentioning(temp.path());
  Listing found;
  ASSERT_NO_THROW(found = test::processesWhere([&](const std::string& commandLine) {
    ending.clear(); // killed and reaped while the scan runs
    return accepted(commandLine);
  }));
  EXPECT_TRUE(ending.empty()) << "the scan read at least one process";
  EXPECT_EQ(found, (Listing{{survivor.pid(), (temp / "survivor").string() + " 60 "}}));
}

TEST(ProcessesWhere, AZombieIsNotListed) {
  test::TempDir temp;
  test::SleepingProcess process(temp / "zombie");
  ASSERT_TRUE(process.started());
  ASSERT_EQ(::kill(process.pid(), SIGKILL), 0);
  // Waits for its end without reaping it, so it stays a zombie until the SleepingProcess goes.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(process.pid()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(test::processesWhere(mentioning(temp.path())), Listing{});
}

// A process table made of folders: an entry whose command line opens and then fails to read (a folder gives
// EISDIR, as a reaped process gives ESRCH), one whose command line is gone, and a name that is no process id.
TEST(ProcessesWhere, EntriesThatCannotBeReadAreLeftOut) {
  test::TempDir temp;
  const fs::path table = temp / "proc";
  fs::create_directories(table / "41" / "cmdline");
  test::writeFile(table / "42" / "cmdline", std::string("/bin/tool\0--flag\0", 17));
  fs::create_directories(table / "43");
  test::writeFile(table / "self" / "cmdline", std::string("/bin/self\0", 10));
  Listing found;
  ASSERT_NO_THROW(found = test::processesWhere([](const std::string&) { return true; }, table));
  EXPECT_EQ(found, (Listing{{42, "/bin/tool --flag "}}));
}

} // namespace
} // namespace zarn
