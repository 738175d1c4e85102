#pragma once

#include "devtls/ServerThread.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The development update server: an HTTPS server on 127.0.0.1 that serves the update manifest, one editor
// package and the artifact verification endpoint, with fault modes for tests.
namespace zarn::updateserver {

/// The package the server offers and what its manifest says about it.
struct PublishedPackage {
  std::string version;
  /// The bytes served: a ZIP archive or an encrypted container.
  std::filesystem::path file;
  /// Digest texts given in the manifest; "" leaves the member out.
  std::string sha256;
  std::string plaintextSha256;
  /// Base64 key given as "encryption": {"key": …}; "" leaves "encryption" out.
  std::string keyText;
  /// Path and query of the package URL the manifest gives; any path under "/packages/" serves the package.
  std::string urlPath = "/packages/editor-package.zip";
};

/// Publishes the archive at `zipPath` as `version`. With a 32-byte `key`, a container encrypted with it is written
/// into `workFolder` and served instead, and the manifest carries the key and both digests.
bool publishArchive(const std::filesystem::path& zipPath, const std::filesystem::path& workFolder,
                    const std::string& version, const std::vector<unsigned char>& key, PublishedPackage& package,
                    std::string& error);

enum class Endpoint { Manifest, Package, Verification };

enum class FaultKind {
  None,
  /// Answer with `Fault::status` and a short body.
  Status,
  /// Answer 302 pointing at a place that would serve the real answer.
  Redirect,
  /// Declare the whole length, send half, close the connection.
  CutShort,
  /// Package: send the first part, then wait for `releaseStalls`; other endpoints: wait before answering.
  Stall,
  /// Package: send the first part, then wait for a `releaseStalls` made after the request arrived, so that every
  /// download is held anew.
  Hold,
  /// Manifest: give a "sha256" that no package has.
  WrongDigest,
  /// Verification: answer that no artifact has the digest.
  UnknownArtifact,
  /// Answer status 200 with `Fault::body` as the whole body.
  Body,
};

struct Fault {
  FaultKind kind = FaultKind::None;
  int status = 0;
  std::string body;
};

/// One request as the server received it.
struct RecordedRequest {
  std::string method;
  /// Path and query as sent.
  std::string target;
  std::string contentType;
  std::string body;
};

class UpdateServer {
public:
  UpdateServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
  /// Opens every stall so that the server can stop.
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  /// False when the certificate or key could not be loaded.
  bool valid() const { return server_.is_valid(); }
  httplib::SSLServer& http() { return server_; }

  void publish(PublishedPackage package);
  void setFault(Endpoint endpoint, Fault fault);
  /// Sends the package without a declared length, in chunks.
  void setChunkedPackage(bool chunked);
  /// Holds the package's sending to `bytesPerSecond`, as a slower link would; 0 sends as fast as it can.
  void setSendRate(std::uint64_t bytesPerSecond);
  void releaseStalls();
  /// `listener` runs on a server thread each time a package download starts to wait for `releaseStalls`.
  void setHoldListener(std::function<void()> listener);
  std::vector<RecordedRequest> requests() const;

  /// The manifest URL of a server listening on `port` of 127.0.0.1.
  static std::string manifestUrl(int port);

private:
  Fault faultFor(Endpoint endpoint, const httplib::Request& request);
  void record(const httplib::Request& request);
  bool waitForRelease();
  /// Waits until `releaseStalls` has been called more than `releasesBefore` times in all.
  bool waitForReleaseAfter(unsigned long releasesBefore);
  void serveManifest(const httplib::Request& request, httplib::Response& response);
  void servePackage(const httplib::Request& request, httplib::Response& response);
  void serveVerification(const httplib::Request& request, httplib::Response& response);
  bool answerFault(const Fault& fault, const httplib::Request& request, httplib::Response& response);
  std::string manifestBody(const httplib::Request& request, const Fault& fault) const;

  httplib::SSLServer server_;
  mutable std::mutex mutex_;
  std::condition_variable stallChanged_;
  bool stallReleased_ = false;
  unsigned long releases_ = 0;
  std::function<void()> holdListener_;
  bool chunked_ = false;
  std::uint64_t sendRate_ = 0;
  PublishedPackage package_;
  Fault manifestFault_;
  Fault packageFault_;
  Fault verificationFault_;
  std::vector<RecordedRequest> requests_;
};

/// An update server listening on a port of 127.0.0.1 that the system chose, for tests and benchmarks.
class RunningUpdateServer {
public:
  RunningUpdateServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
  ~RunningUpdateServer();

  UpdateServer& server() { return server_; }
  int port() const { return thread_.port(); }
  std::string manifestUrl() const { return UpdateServer::manifestUrl(port()); }

private:
  UpdateServer server_;
  devtls::ServerThread thread_;
};

} // namespace zarn::updateserver
