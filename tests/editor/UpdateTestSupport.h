#pragma once

#include "devtls/ThrowawayCa.h"
#include "editor/EditorUpdateManager.h"
#include "support/ImmutableGuard.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "update_server/PackageBuilder.h"
#include "update_server/UpdateServer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarn::test {

/// Certificates made once per test program: the trusted CA's server certificate, and one from a CA nobody trusts.
const devtls::TlsFiles& trustedTls();
const devtls::TlsFiles& untrustedTls();

/// Polls `condition` until it holds or `timeout` passes; true when it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

/// A port on 127.0.0.1 where nothing listens.
int closedPort();

/// A temporary launcher folder two levels below the test's temporary folder (so the local-editor search stays
/// inside it), a downloads folder, the trusted CA in SSL_CERT_FILE and a running update server.
class UpdateFixture {
public:
  UpdateFixture();

  std::filesystem::path launcherFolder() const { return temp / "a" / "b" / "launcher"; }
  std::filesystem::path downloadsFolder() const { return temp / "downloads"; }
  std::filesystem::path managedFolder() const { return launcherFolder() / "editor"; }
  std::filesystem::path stagingFolder() const { return launcherFolder() / "editor-staging"; }
  std::filesystem::path packagePath(const std::string& sanitizedVersion) const;

  /// Writes an archive of `entries` into the temp folder and returns its path.
  std::filesystem::path makeZip(const std::vector<updateserver::ZipEntry>& entries, const std::string& name = "p.zip");
  /// An archive with the editor executable and one data file.
  std::filesystem::path makeEditorZip(const std::string& marker = "new");
  /// Publishes `zip` as `version`, encrypted when `encrypt`.
  updateserver::PublishedPackage publish(const std::filesystem::path& zip, const std::string& version,
                                         bool encrypt = false);
  /// Puts an editor into the managed folder with a version file holding `version` and a marker file.
  void installEditor(const std::string& version, const std::string& marker = "old");

  std::unique_ptr<EditorUpdateManager> makeManager(const std::string& manifestUrl) const;
  std::unique_ptr<EditorUpdateManager> makeManager() const { return makeManager(server.manifestUrl()); }
  /// Starts a run and waits until it left the busy states.
  static void runToEnd(EditorUpdateManager& manager);

  TempDir temp;
  ScopedEnvironment environment;
  updateserver::RunningUpdateServer server;
  EditorUpdateOptions options;
};

} // namespace zarn::test
