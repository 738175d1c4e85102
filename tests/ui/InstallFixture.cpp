#include "InstallFixture.h"

#include "DrawnText.h"

#include "devtls/ServerThread.h"
#include "update_server/PackageBuilder.h"

#include <httplib.h>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

constexpr std::size_t kFillerBytes = 200 * 1024;

/// cpp-httplib keeps function-local statics (its request and response line patterns) that the first server or
/// client to need them builds. The library is not instrumented, so ThreadSanitizer misses the guard that orders
/// the later readers after the builder, and the identity provider's and the update server's threads, which never
/// synchronise with each other, would seem to race on them. One request on threads that are joined before any
/// other starts builds them first.
void buildHttpLibraryStatics() {
  httplib::Server server;
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("ready", "text/plain");
  });
  const devtls::ServerThread thread(server);
  httplib::Client client("127.0.0.1", thread.port());
  client.Get("/?ready=1");
}

} // namespace

void InstallFixture::SetUp() {
  static const bool staticsBuilt = (buildHttpLibraryStatics(), true);
  (void)staticsBuilt;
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

void InstallFixture::clickButton(const char* label) {
  const auto button = findText(label, kButtonLabel);
  ASSERT_TRUE(button) << label;
  click(button->GetCenter());
}

bool InstallFixture::buttonShown(const char* label) { return findText(label, kButtonLabel).has_value(); }

void InstallFixture::framesUntilIdle() {
  ASSERT_TRUE(framesUntil([this] {
    const EditorUpdateState state = manager().state();
    return state != EditorUpdateState::Checking && state != EditorUpdateState::Downloading &&
           state != EditorUpdateState::Installing;
  }));
}

} // namespace zarn::test
