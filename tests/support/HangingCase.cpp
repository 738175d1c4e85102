// A test program whose cases start processes and then never finish, or end the program early; CaseWatchdog_test
// runs it to see that the program ends with everything it started and removes its temporary folders. The processes
// are copies of sleep in the folder named by ZARN_HANGING_CASE_FOLDER: one holds the program's standard error, the
// other runs detached.
#include "platform/process.h"
#include "support/ProcessTree.h"
#include "support/SleepingProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const folderVariable = std::getenv("ZARN_HANGING_CASE_FOLDER");
const fs::path folder = folderVariable ? folderVariable : "";

void startDetached() {
  std::error_code ec;
  ASSERT_TRUE(fs::copy_file("/bin/sleep", folder / "detached", ec)) << ec.message();
  ASSERT_EQ(zarn::startDetachedProcess({(folder / "detached").string(), "600"}, folder.string()), 0);
}

// No case gets as far as destroying its temporary folder or the process that holds standard error. Should one fail
// to start its processes, it ends without the hang or the exit that CaseWatchdog_test looks for.

void startProcessesAndHang() {
  const zarn::test::TempDir caseFolder;
  const zarn::test::SleepingProcess holding(folder / "holding-stderr");
  ASSERT_TRUE(holding.started());
  startDetached();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(HangingCase, Hangs) { startProcessesAndHang(); }

// The detached process is no descendant of the program.
TEST(HangingCase, HangsLettingOrphansPass) {
  const zarn::test::OrphansPassBy orphansPassBy;
  startProcessesAndHang();
}

TEST(HangingCase, Exits) {
  const zarn::test::TempDir caseFolder;
  const zarn::test::SleepingProcess holding(folder / "holding-stderr");
  ASSERT_TRUE(holding.started());
  startDetached();
  std::exit(EXIT_SUCCESS);
}

} // namespace
