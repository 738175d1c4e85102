#include "HeadlessUi.h"
#include "ProjectActionsFixture.h"

#include "devtls/ThrowawayCa.h"
#include "support/SleepingProcess.h"
#include "update_server/PackageBuilder.h"
#include "update_server/UpdateServer.h"

#include <chrono>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

using updateserver::ZipEntry;

constexpr const char* kInstallingBanner = "Installing ZARN Editor before opening this project\xe2\x80\xa6";
constexpr auto kWaitBound = std::chrono::seconds(60);

/// A launcher configured with the development update server, drawn frame by frame as the host does, with no
/// editor anywhere until the server's package is installed.
class PendingOpenTest : public ProjectActionsFixture {
protected:
  void SetUp() override {
    ProjectActionsFixture::SetUp();
    std::string error;
    ASSERT_TRUE(devtls::createThrowawayCa(temp / "ca", tls, error)) << error;
    environment.set("SSL_CERT_FILE", tls.caCertificate.string());
    server = std::make_unique<updateserver::RunningUpdateServer>(tls.serverCertificate, tls.serverKey);
    writeConfiguration(server->manifestUrl());
    ui = std::make_unique<HeadlessUi>();
  }

  void TearDown() override {
    server->server().releaseStalls();
    ProjectActionsFixture::TearDown();
    server.reset();
    ui.reset();
  }

  void publish(const std::vector<ZipEntry>& entries) {
    std::string error;
    ASSERT_TRUE(updateserver::writeZip(temp / "package.zip", entries, error)) << error;
    updateserver::PublishedPackage package;
    ASSERT_TRUE(updateserver::publishArchive(temp / "package.zip", temp / "published", "1.0.0", {}, package, error))
        << error;
    server->server().publish(package);
  }

  /// Draws frames until no project waits any more; false when one still waits after a generous bound.
  bool framesUntilNothingWaits() {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!app->pendingOpenPath.empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ui->frame([this] { app->drawFrame(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  /// Two known projects; the older one, second in the list, is opened and waits.
  ProjectRecord openOlderProject() {
    const ProjectRecord older = makeProject("Older", 100);
    app->settings->setProjects({makeProject("Newer", 200), older});
    app->openProject(1);
    EXPECT_EQ(app->pendingOpenPath, older.path);
    EXPECT_EQ(app->currentPage, LauncherPage::Installs);
    EXPECT_EQ(app->statusBanner, kInstallingBanner);
    EXPECT_FALSE(app->openErrorRequested);
    return older;
  }

  devtls::TlsFiles tls;
  std::unique_ptr<updateserver::RunningUpdateServer> server;
  std::unique_ptr<HeadlessUi> ui;
};

TEST_F(PendingOpenTest, EditorIsInstalledThenTheWaitingProjectOpens) {
  publish({{"editor", "#!/bin/sh\n" + stubEditorBody(), ZipEntry::Kind::File, 0755}});
  makeApp();
  const ProjectRecord older = openOlderProject();
  EXPECT_EQ(app->updateManager->state(), EditorUpdateState::Checking);

  ASSERT_TRUE(framesUntilNothingWaits());

  const RecordedRun run = editorRun();
  ASSERT_TRUE(run.found);
  EXPECT_EQ(run.arguments, std::vector<std::string>{older.path});
  ASSERT_EQ(run.moreLines.size(), 1u);
  EXPECT_EQ(run.moreLines[0], fs::canonical(launcherFolder() / "editor").string());
  EXPECT_EQ(app->updateManager->state(), EditorUpdateState::Installed);
  EXPECT_TRUE(app->statusBanner.empty());
  EXPECT_FALSE(app->openErrorRequested);
  const ProjectList saved = savedProjects();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].path, older.path);
  EXPECT_GT(saved[0].lastOpened, 200);
}

TEST_F(PendingOpenTest, ProjectWaitsForTheCheckAlreadyRunning) {
  publish({{"editor", "#!/bin/sh\n" + stubEditorBody(), ZipEntry::Kind::File, 0755}});
  server->server().setFault(updateserver::Endpoint::Manifest, {updateserver::FaultKind::Stall, 0, ""});
  makeApp();
  app->updateManager->checkForUpdates();
  openOlderProject();

  server->server().releaseStalls();
  ASSERT_TRUE(framesUntilNothingWaits());

  EXPECT_TRUE(editorRun().found);
  std::size_t manifestRequests = 0;
  for (const updateserver::RecordedRequest& request : server->server().requests()) {
    if (request.method == "GET" && request.target.find("manifest") != std::string::npos) ++manifestRequests;
  }
  EXPECT_EQ(manifestRequests, 1u);
}

TEST_F(PendingOpenTest, FailedInstallationShowsTheManagersMessage) {
  server->server().setFault(updateserver::Endpoint::Manifest, {updateserver::FaultKind::Status, 500, ""});
  makeApp();
  openOlderProject();

  ASSERT_TRUE(framesUntilNothingWaits());

  EXPECT_EQ(app->updateManager->state(), EditorUpdateState::Failed);
  EXPECT_TRUE(popupShown("Cannot open project"));
  EXPECT_EQ(app->openErrorText, "The update server returned HTTP 500 for the manifest.");
  EXPECT_TRUE(app->statusBanner.empty());
  EXPECT_EQ(app->lastLaunchTime, 0);
}

// An installation that leaves no editor executable must not keep the project waiting in every frame.
TEST_F(PendingOpenTest, InstallationWithoutAnEditorEndsTheWait) {
  publish({{"data/marker.txt", "no editor in this package"}});
  makeApp();
  openOlderProject();

  ASSERT_TRUE(framesUntilNothingWaits());

  EXPECT_EQ(app->updateManager->state(), EditorUpdateState::Installed);
  EXPECT_TRUE(popupShown("Cannot open project"));
  EXPECT_EQ(app->openErrorText, "ZARN Editor could not be installed automatically.");
  EXPECT_TRUE(app->statusBanner.empty());
  for (int i = 0; i < 3; ++i) ui->frame([this] { app->drawFrame(); });
  EXPECT_TRUE(app->pendingOpenPath.empty());
  EXPECT_TRUE(app->statusBanner.empty());
}

// A check that ends in Idle (no update server, no local editor) starts nothing more, so the wait must end.
TEST_F(PendingOpenTest, CheckEndingIdleEndsTheWait) {
  makeApp();
  EditorUpdateOptions options;
  options.launcherFolder = launcherFolder().string();
  app->updateManager = std::make_unique<EditorUpdateManager>("", (temp / "downloads").string(), options);
  openOlderProject();

  ASSERT_TRUE(framesUntilNothingWaits());

  EXPECT_EQ(app->updateManager->state(), EditorUpdateState::Idle);
  EXPECT_TRUE(popupShown("Cannot open project"));
  EXPECT_EQ(app->openErrorText, "Update server not configured. Please locate or install ZARN Editor.");
  EXPECT_TRUE(app->statusBanner.empty());
}

struct FailedOpenCase {
  const char* name;
  /// Mode of the editor in the installed package.
  std::uint32_t editorMode;
  /// Whether an editor process runs when the installation is over.
  bool editorRunning;
  /// Whether the project folder is removed while the project waits.
  bool projectRemoved;
  /// The "Cannot open project" message; "{path}" stands for the project's path.
  const char* error;
};

class FailedPendingOpenTest : public PendingOpenTest, public ::testing::WithParamInterface<FailedOpenCase> {
protected:
  bool waitUntilInstalled() {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (app->updateManager->state() != EditorUpdateState::Installed) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

// However the open that ended the wait fails, the banner that said the project waits goes with the wait.
TEST_P(FailedPendingOpenTest, EndsTheWaitWithTheModalAndNoBanner) {
  const FailedOpenCase& row = GetParam();
  publish({{"editor", "#!/bin/sh\n" + stubEditorBody(), ZipEntry::Kind::File, row.editorMode}});
  makeApp();
  const ProjectRecord older = openOlderProject();
  if (row.projectRemoved) fs::remove_all(fs::path(older.path).parent_path());
  // Started once the installation is over, which an open editor would otherwise hold off.
  ASSERT_TRUE(waitUntilInstalled());
  std::optional<SleepingProcess> running;
  if (row.editorRunning) {
    ASSERT_TRUE(running.emplace(temp / "running" / "editor").started());
  }

  ASSERT_TRUE(framesUntilNothingWaits());
  running.reset();

  EXPECT_TRUE(popupShown("Cannot open project"));
  std::string error = row.error;
  if (const std::size_t at = error.find("{path}"); at != std::string::npos) error.replace(at, 6, older.path);
  EXPECT_EQ(app->openErrorText, error);
  EXPECT_TRUE(app->statusBanner.empty());
  EXPECT_FALSE(fs::exists(editorRecord()));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FailedPendingOpenTest,
    ::testing::Values(FailedOpenCase{"EditorAlreadyOpen", 0755, true, false, "ZARN Editor is already open."},
                      FailedOpenCase{"ProjectFolderGone", 0755, false, true, "The project no longer exists:\n{path}"},
                      FailedOpenCase{"EditorFailsToStart", 0644, false, false,
                                     "Starting the editor process failed (error 13)."}),
    [](const ::testing::TestParamInfo<FailedOpenCase>& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
} // namespace zarn::test
