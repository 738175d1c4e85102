/*
 * Shared setup for the editor update tests: two throwaway certificate authorities, a
 * poll-with-deadline helper, a free loopback port number, and a fixture around a running update
 * server. The fixture constructor points SSL_CERT_FILE at the trusted CA and creates the launcher
 * folder named in the options. Tests then build archives with makeZip or makeEditorZip, register
 * them with publish, and may seed an old install with installEditor. They then drive a manager
 * from makeManager through runToEnd, which returns once the manager has left its busy states.
 */
#include "UpdateTestSupport.h"

#include "support/Executables.h"

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn::test {

namespace {

// Owns the temporary folder that holds one freshly made CA, so the files last as long as the
// object; construction throws with the CA tool's message on failure.
struct CertificateSet {
  TempDir folder;
  devtls::TlsFiles files;
  explicit CertificateSet() {
    std::string error;
    if (!devtls::createThrowawayCa(folder.path(), files, error)) throw std::runtime_error(error);
  }
};

} // namespace

const devtls::TlsFiles& trustedTls() {
  // Each of the two functions has its own function-local static, so they give two unrelated CAs,
  // each made on first call; if creation throws, the next call tries again.
  static const CertificateSet set;
  return set.files;
}

const devtls::TlsFiles& untrustedTls() {
  static const CertificateSet set;
  return set.files;
}

// The condition is checked before the deadline, so it is evaluated at least once, and false means
// it still failed after the timeout; checks are 2 ms apart.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Binding port 0 lets the kernel pick a free loopback port, which getsockname reads back; the
// socket is closed without ever listening.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The server presents the trusted CA's certificate, and SSL_CERT_FILE makes TLS clients that
// honour it trust that CA.
UpdateFixture::UpdateFixture() : server(trustedTls().serverCertificate, trustedTls().serverKey) {
  environment.set("SSL_CERT_FILE", trustedTls().caCertificate.string());
  fs::create_directories(launcherFolder());
  options.launcherFolder = launcherFolder().string();
  options.manifest.read = std::chrono::seconds(5);
  options.package.read = std::chrono::seconds(5);
  options.verification.read = std::chrono::seconds(5);
}

fs::path UpdateFixture::packagePath(const std::string& sanitizedVersion) const {
  // For example "1.2.0_b7" gives downloads/telvor_editor_1.2.0_b7.zip.
  return downloadsFolder() / ("telvor_editor_" + sanitizedVersion + ".zip");
}

fs::path UpdateFixture::makeZip(const std::vector<updateserver::ZipEntry>& entries, const std::string& name) {
  const fs::path path = temp / name;
  std::string error;
  if (!updateserver::writeZip(path, entries, error)) throw std::runtime_error(error);
  return path;
}

fs::path UpdateFixture::makeEditorZip(const std::string& marker) {
  // The executable is a shell script with mode 0755 that exits 0; the marker text lets a test tell
  // which archive got installed.
  return makeZip({{"editor", "#!/bin/sh\nexit 0\n", updateserver::ZipEntry::Kind::File, 0755},
                  {"data/marker.txt", marker}});
}

updateserver::PublishedPackage UpdateFixture::publish(const fs::path& zip, const std::string& version, bool encrypt) {
  updateserver::PublishedPackage package;
  std::string error;
  // An empty key publishes the archive unencrypted; otherwise 32 fresh random bytes are used.
  const std::vector<unsigned char> key = encrypt ? updateserver::randomBytes(32) : std::vector<unsigned char>{};
  if (!updateserver::publishArchive(zip, temp / "published", version, key, package, error)) {
    throw std::runtime_error(error);
  }
  server.server().publish(package);
  return package;
}

void UpdateFixture::installEditor(const std::string& version, const std::string& marker) {
  writeScript(managedFolder() / "editor", "exit 0\n");
  writeFile(managedFolder() / "data" / "marker.txt", marker);
  // The version ends in CRLF, which readFirstLine trims.
  writeFile(managedFolder() / ".telvor_editor_version", version + "\r\n");
}

std::unique_ptr<EditorUpdateManager> UpdateFixture::makeManager(const std::string& manifestUrl) const {
  return std::make_unique<EditorUpdateManager>(manifestUrl, downloadsFolder().string(), options);
}

void UpdateFixture::runToEnd(EditorUpdateManager& manager) {
  manager.checkForUpdates();
  // Uses waitUntil's 60-second default; any state other than these three counts as ended.
  const bool ended = waitUntil([&] {
    const EditorUpdateState state = manager.state();
    return state != EditorUpdateState::Checking && state != EditorUpdateState::Downloading &&
           state != EditorUpdateState::Installing;
  });
  if (!ended) throw std::runtime_error("the update run did not end");
}

} // namespace zarn::test
