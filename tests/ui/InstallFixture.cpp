#include "InstallFixture.h"

#include "update_server/PackageBuilder.h"

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

constexpr std::size_t kFillerBytes = 200 * 1024;

} // namespace

void InstallFixture::SetUp() {
  LauncherFixture::SetUp();
  server = std::make_unique<updateserver::RunningUpdateServer>(tls.serverCertificate, tls.serverKey);
}

void InstallFixture::TearDown() {
  // A worker held by a stall must be able to end before the launcher joins it.
  updates().releaseStalls();
  LauncherFixture::TearDown();
  server.reset();
}

void InstallFixture::writeInstallConfiguration(bool withServer) {
  std::string json = "{\"google_client_id\": \"" + provider->account().clientId + "\", \"google_client_secret\": \"" +
                     provider->account().clientSecret + "\", \"downloads_directory\": \"" +
                     downloadsFolder().string() + "\"";
  if (withServer) {
    json += ", \"editor_update_manifest_url\": \"" + server->manifestUrl() + "\"";
  }
  writeFile(launcherFolder() / "launcher_config.json", json + "}");
  storeRefreshToken();
}

void InstallFixture::publishEditor(const std::string& version) {
  // Random filler does not compress, so the package stays larger than twice the stall point.
  const std::vector<unsigned char> filler = updateserver::randomBytes(kFillerBytes);
  const fs::path zip = temp / ("editor-" + version + ".zip");
  std::string error;
  ASSERT_TRUE(updateserver::writeZip(
      zip,
      {{"editor", "#!/bin/sh\nexit 0\n", updateserver::ZipEntry::Kind::File, 0755},
       {"data/filler.bin", std::string(filler.begin(), filler.end())}},
      error))
      << error;
  updateserver::PublishedPackage package;
  ASSERT_TRUE(updateserver::publishArchive(zip, temp / "published", version, {}, package, error)) << error;
  updates().publish(package);
}

LauncherApp& InstallFixture::startOn(LauncherPage page) {
  LauncherApp& launcher = makeApp();
  launcher.currentPage = page;
  return launcher;
}

void InstallFixture::framesUntilIdle() {
  ASSERT_TRUE(framesUntil([this] {
    const EditorUpdateState state = app->updateManager->state();
    return state != EditorUpdateState::Checking && state != EditorUpdateState::Downloading &&
           state != EditorUpdateState::Installing;
  }));
}

} // namespace zarn::test
