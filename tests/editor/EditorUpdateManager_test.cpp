/*
 * Tests of the editor update manager against a local update server that the fixture runs, and that
 * can stall or redirect each endpoint on request. Each test publishes a package, builds a manager
 * with makeManager, and starts a run with checkForUpdates or runToEnd. It then reads the state,
 * status text, byte counters and download list, often while the worker thread is still running. A
 * stall held by the server lets a test act at a known point of a run, and releaseStalls lets the
 * run go on.
 */
#include "editor/EditorUpdateManager.h"

#include "CaseName.h"
#include "UpdateTestSupport.h"
#include "support/Executables.h"
#include "support/SilentListener.h"
#include "support/ThreadStartRefusal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

using updateserver::Endpoint;
using updateserver::Fault;
using updateserver::FaultKind;

class EditorUpdateManagerTest : public ::testing::Test, public UpdateFixture {
protected:
  // Counts the recorded server requests whose target begins with `prefix`, e.g. "/manifest". The
  // const_cast lets this const helper reach the server's non-const accessor.
  std::size_t requestsTo(const std::string& prefix) const {
    const auto requests = const_cast<updateserver::RunningUpdateServer&>(server).server().requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
      return r.target.starts_with(prefix);
    }));
  }
};

// A fresh manager, before any check, must show nothing: Idle, an empty status, zero counters and
// no download rows.
TEST_F(EditorUpdateManagerTest, StartsIdleWithNothingToShow) {
  const auto manager = makeManager();
  EXPECT_EQ(manager->state(), EditorUpdateState::Idle);
  EXPECT_EQ(manager->statusMessage(), "");
  EXPECT_EQ(manager->downloadedBytes(), 0u);
  EXPECT_EQ(manager->totalBytes(), 0u);
  EXPECT_TRUE(manager->downloads().empty());
}

// A check whose worker cannot start must end the run as Failed on the calling thread without
// leaving the manager stuck. Once the refusal is gone, a full run reaches Installed.
TEST_F(EditorUpdateManagerTest, WorkerThatCannotStartFailsTheRunAndTheNextCheckRunsAgain) {
  publish(makeEditorZip(), "2.0");
  const auto manager = makeManager();
  {
    const ThreadStartRefusal refusal;
    manager->checkForUpdates();
  }
  EXPECT_EQ(manager->state(), EditorUpdateState::Failed);
  EXPECT_EQ(manager->statusMessage(), "Could not start the update check.");
  // No manifest request went out, so the failure came before any network work.
  EXPECT_EQ(requestsTo("/manifest"), 0u);

  runToEnd(*manager);
  EXPECT_EQ(manager->state(), EditorUpdateState::Installed);
}

TEST_F(EditorUpdateManagerTest, CheckWhileBusyChangesNothing) {
  publish(makeEditorZip(), "2.0");
  // A Stall fault holds the manifest request open on the server, which keeps the run in Checking
  // until releaseStalls.
  server.server().setFault(Endpoint::Manifest, Fault{FaultKind::Stall, 0, {}});
  const auto manager = makeManager();
  manager->checkForUpdates();
  // Waits until the server has received the request, so the worker is surely inside the check
  // before the second call.
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/manifest") == 1; }));
  EXPECT_EQ(manager->state(), EditorUpdateState::Checking);
  EXPECT_EQ(manager->statusMessage(), "Checking for updates\u2026");

  // A second check during a run is ignored. State and status stay the same, and no second manifest
  // request is sent, as the count of 1 at the end shows.
  manager->checkForUpdates();
  EXPECT_EQ(manager->state(), EditorUpdateState::Checking);
  EXPECT_EQ(manager->statusMessage(), "Checking for updates\u2026");

  server.server().releaseStalls();
  ASSERT_TRUE(waitUntil([&] { return manager->state() == EditorUpdateState::Installed; }));
  EXPECT_EQ(requestsTo("/manifest"), 1u);
}

// The first run downloads and installs 2.0. The second run, on the same manager, has to join the
// finished worker of the first before it starts.
TEST_F(EditorUpdateManagerTest, NewRunJoinsTheFinishedOneAndKeepsTheDownloads) {
  publish(makeEditorZip(), "2.0");
  const auto manager = makeManager();
  runToEnd(*manager);
  ASSERT_EQ(manager->state(), EditorUpdateState::Installed);
  ASSERT_EQ(manager->downloads().size(), 1u);
  ASSERT_GT(manager->downloadedBytes(), 0u);

  // The second run finds the editor up to date; its counters start again from 0.
  runToEnd(*manager);
  EXPECT_EQ(manager->state(), EditorUpdateState::Installed);
  EXPECT_EQ(manager->statusMessage(), "Installed \u2014 version 2.0");
  // downloadedBytes restarts at 0 for the new run, while the download list keeps the first run's
  // row without adding or dropping one.
  EXPECT_EQ(manager->downloadedBytes(), 0u);
  EXPECT_EQ(manager->downloads().size(), 1u);
  manager->joinWorkerIfFinished();
}

TEST_F(EditorUpdateManagerTest, EveryChangeOfARunIsToldOnceItCanBeRead) {
  publish(makeEditorZip(), "2.0");
  // What a reader woken by each word would see: the state, the bytes so far and the download row's status.
  struct Seen {
    EditorUpdateState state;
    std::uint64_t downloaded;
    std::optional<DownloadStatus> row;
  };
  std::mutex mutex;
  std::vector<Seen> seen;
  // Declared after what its worker writes to, so that it joins the worker before those go.
  const auto manager = makeManager();
  // Each notification takes a snapshot of what a reader would see at that moment. The mutex guards
  // `seen` because notifications can arrive from the worker while the test thread reads the
  // vector.
  manager->setChangeListener([&] {
    const std::vector<DownloadEntry> rows = manager->downloads();
    const Seen now{manager->state(), manager->downloadedBytes(),
                   rows.empty() ? std::nullopt : std::optional(rows.front().status)};
    const std::lock_guard lock(mutex);
    seen.push_back(now);
  });
  manager->checkForUpdates();
  // The first wait ends once some snapshot shows Installed.
  ASSERT_TRUE(waitUntil([&] {
    const std::lock_guard lock(mutex);
    return !seen.empty() && seen.back().state == EditorUpdateState::Installed;
  }));
  // The worker's last word comes once it has finished, so that the reader woken by it joins it.
  ASSERT_TRUE(waitUntil([&] {
    manager->joinWorkerIfFinished();
    const std::lock_guard lock(mutex);
    // Requiring the Installed snapshot to be second to last means at least one more notification
    // followed it. Each poll also tries joinWorkerIfFinished from the test thread.
    return seen.size() >= 2 && seen[seen.size() - 2].state == EditorUpdateState::Installed;
  }));

  const std::lock_guard lock(mutex);
  const auto saw = [&](const std::function<bool(const Seen&)>& what) {
    return std::any_of(seen.begin(), seen.end(), what);
  };
  // Each stage must have been readable through some notification: progress with bytes counted, the
  // row marked Downloaded, the Installing state, and finally the row marked Installed.
  EXPECT_TRUE(saw([](const Seen& s) { return s.state == EditorUpdateState::Downloading && s.downloaded > 0; }));
  EXPECT_TRUE(saw([](const Seen& s) { return s.row == DownloadStatus::Downloaded; }));
  EXPECT_TRUE(saw([](const Seen& s) { return s.state == EditorUpdateState::Installing; }));
  EXPECT_EQ(seen.back().row, DownloadStatus::Installed);
}

TEST_F(EditorUpdateManagerTest, JoiningAfterARestartNeverWaitsForTheRunningWorker) {
  publish(makeEditorZip(), "2.0");
  const auto manager = makeManager();
  runToEnd(*manager);
  // The finished worker is joined by the next check, not by a frame.
  server.server().setFault(Endpoint::Manifest, Fault{FaultKind::Stall, 0, {}});
  manager->checkForUpdates();
  // The first worker has finished but is not yet joined. This call must not block on the new
  // worker, which the stalled manifest holds, and the state must still read Checking.
  manager->joinWorkerIfFinished();
  EXPECT_EQ(manager->state(), EditorUpdateState::Checking);
  server.server().releaseStalls();
  ASSERT_TRUE(waitUntil([&] { return manager->state() == EditorUpdateState::Installed; }));
}

TEST_F(EditorUpdateManagerTest, CancelWithoutARunIsClearedByTheNextCheck) {
  publish(makeEditorZip(), "2.0");
  const auto manager = makeManager();
  // A cancel with no run in progress changes nothing and is not remembered: the following run
  // still installs.
  manager->requestCancel();
  EXPECT_EQ(manager->state(), EditorUpdateState::Idle);
  runToEnd(*manager);
  EXPECT_EQ(manager->state(), EditorUpdateState::Installed);
}

TEST_F(EditorUpdateManagerTest, DestroyingDuringADownloadStopsIt) {
  // A 512 KiB payload with the package endpoint stalled keeps the download in progress once its
  // first bytes arrive.
  publish(makeEditorZip(std::string(512 * 1024, 'x')), "2.0");
  server.server().setFault(Endpoint::Package, Fault{FaultKind::Stall, 0, {}});
  // Far beyond the bound below: only the stop of the request can end it in time.
  options.package.read = std::chrono::seconds(60);
  auto manager = makeManager();
  manager->checkForUpdates();
  ASSERT_TRUE(waitUntil([&] { return manager->downloadedBytes() > 0; }));
  const auto destroying = std::chrono::steady_clock::now();
  // Destroying the manager must stop the stalled request and join the worker within 2 seconds, far
  // below the 60-second read timeout.
  manager.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - destroying, std::chrono::seconds(2));
  // Neither the partial .part file nor a finished package may remain after the download was
  // stopped.
  EXPECT_FALSE(fs::exists(packagePath("2.0").string() + ".part"));
  EXPECT_FALSE(fs::exists(packagePath("2.0")));
}

TEST_F(EditorUpdateManagerTest, CancelRacingTheStartOfARequestStillEndsTheRun) {
  // Nothing ever answers the manifest request there, so only the cancel can end a run.
  const SilentListener silent;
  // Both manifest timeouts are 60 seconds, so a run that ends within the 20-second wait below can
  // only have been ended by the cancel.
  options.manifest = {std::chrono::seconds(60), std::chrono::seconds(60)};
  const auto manager = makeManager(silent.url("/manifest"));
  // Thirty rounds with delays from 0 to 7250 microseconds, in 250-microsecond steps, move the
  // cancel across the start of the request. Each round also checks that a new run can start after
  // a Failed one.
  for (int round = 0; round < 30; ++round) {
    manager->checkForUpdates();
    // The cancel lands anywhere from before the worker's request to its handshake that gets no answer.
    std::this_thread::sleep_for(std::chrono::microseconds(round * 250));
    manager->requestCancel();
    // Every round must end as Failed with the cancel message, whatever point the cancel reached.
    ASSERT_TRUE(waitUntil([&] { return manager->state() == EditorUpdateState::Failed; }, std::chrono::seconds(20)))
        << "round " << round;
    EXPECT_EQ(manager->statusMessage(), "Download cancelled.") << "round " << round;
  }
}

TEST_F(EditorUpdateManagerTest, RemoveDownloadRefusesBadIndicesAndRunningDownloads) {
  publish(makeEditorZip(std::string(512 * 1024, 'x')), "2.0");
  server.server().setFault(Endpoint::Package, Fault{FaultKind::Stall, 0, {}});
  const auto manager = makeManager();
  manager->checkForUpdates();
  ASSERT_TRUE(waitUntil([&] { return manager->downloadedBytes() > 0; }));
  // While the only download is still running, -1 and 1 are out of range and 0 is the running
  // download. All three calls must leave the row in place.
  for (const std::int32_t index : {-1, 0, 1}) manager->removeDownload(index);
  EXPECT_EQ(manager->downloads().size(), 1u);

  server.server().releaseStalls();
  ASSERT_TRUE(waitUntil([&] { return manager->state() == EditorUpdateState::Installed; }));
  ASSERT_TRUE(fs::exists(packagePath("2.0")));
  // After the install, 1 is still out of range, while 0 removes both the row and the package file.
  manager->removeDownload(1);
  EXPECT_EQ(manager->downloads().size(), 1u);
  manager->removeDownload(0);
  EXPECT_TRUE(manager->downloads().empty());
  EXPECT_FALSE(fs::exists(packagePath("2.0")));
}

TEST_F(EditorUpdateManagerTest, RemoveDownloadOfAFileAlreadyGoneRemovesTheEntry) {
  publish(makeEditorZip(), "2.0");
  const auto manager = makeManager();
  runToEnd(*manager);
  // The file behind the row is deleted first, so removal must not depend on the file still
  // existing.
  fs::remove(packagePath("2.0"));
  manager->removeDownload(0);
  EXPECT_TRUE(manager->downloads().empty());
}

TEST_F(EditorUpdateManagerTest, AccessorsMayBeReadWhileTheWorkerRuns) {
  // A 2 MiB payload keeps the worker busy while the test thread polls.
  publish(makeEditorZip(std::string(2 * 1024 * 1024, 'y')), "2.0", true);
  const auto manager = makeManager();
  manager->checkForUpdates();
  std::uint64_t lastSeen = 0;
  bool countersOrdered = true;
  // Each poll calls every accessor while the worker may be changing what they read. The
  // statusMessage and installedVersion results are discarded; only calling them concurrently
  // matters.
  ASSERT_TRUE(waitUntil([&] {
    const std::uint64_t received = manager->downloadedBytes();
    // downloadedBytes must never go down between polls, and every listed row must carry a version.
    // Both checks fold into the one flag.
    countersOrdered = countersOrdered && received >= lastSeen;
    lastSeen = received;
    for (const DownloadEntry& entry : manager->downloads()) countersOrdered = countersOrdered && !entry.version.empty();
    manager->statusMessage();
    manager->installedVersion();
    manager->joinWorkerIfFinished();
    return manager->state() == EditorUpdateState::Installed;
  }));
  EXPECT_TRUE(countersOrdered);
}

TEST_F(EditorUpdateManagerTest, FindsTheEditorNearTheLauncherNearestFirst) {
  const auto manager = makeManager();
  // With no editor near the launcher, the result is an empty string.
  EXPECT_EQ(manager->findLocalEditor(), "");
  const fs::path grandparent = launcherFolder().parent_path().parent_path();
  // A script in bin/editor two levels up is found first. Then a script directly in the launcher
  // folder takes precedence over it, because the nearer one wins.
  writeScript(grandparent / "bin" / "editor", "exit 0\n");
  EXPECT_EQ(manager->findLocalEditor(), (grandparent / "bin" / "editor").string());
  writeScript(launcherFolder() / "editor", "exit 0\n");
  EXPECT_EQ(manager->findLocalEditor(), (launcherFolder() / "editor").string());
}

TEST_F(EditorUpdateManagerTest, ManagedEditorLivesInTheEditorFolder) {
  const auto manager = makeManager();
  EXPECT_EQ(manager->installDirectory(), managedFolder().string());
  EXPECT_EQ(manager->versionFilePath(), (managedFolder() / ".telvor_editor_version").string());
  // Before installEditor the managed folder holds no editor, so the executable path is empty.
  EXPECT_EQ(manager->managedEditorExecutable(), "");
  installEditor("1.0");
  EXPECT_EQ(manager->managedEditorExecutable(), (managedFolder() / "editor").string());
  EXPECT_EQ(manager->installedVersion(), "1.0");
}

// With an empty launcher folder, both paths come out relative to the current directory.
TEST(EditorUpdateManagerPathsTest, UnknownLauncherFolderGivesRelativePaths) {
  EditorUpdateOptions options;
  options.launcherFolder = "";
  const EditorUpdateManager manager("", "", options);
  EXPECT_EQ(manager.installDirectory(), "editor");
  EXPECT_EQ(manager.versionFilePath(), "editor/.telvor_editor_version");
}

TEST(EditorUpdateManagerPathsTest, DefaultLauncherFolderIsTheExecutablesFolder) {
  // Without options, the launcher folder defaults to the folder of the running executable.
  const EditorUpdateManager manager("", "");
  EXPECT_EQ(manager.installDirectory(), (fs::path(launcherDirectory()) / "editor").string());
}

} // namespace
} // namespace zarn::test
