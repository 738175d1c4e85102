/*
 * Runs an HTTPS test server that serves one published package, a JSON manifest describing it, and
 * a verification endpoint that says whether a digest belongs to that package. publishArchive
 * prepares the PublishedPackage and can swap the ZIP for an encrypted container; publish then
 * hands it to UpdateServer. Each handler first asks faultFor for its endpoint's fault, which also
 * records the request, and answerFault either answers outright or lets the normal answer go ahead.
 * The package, settings, faults and request log all share mutex_. Stalled or held package
 * downloads block on stallChanged_ until releaseStalls.
 */
#include "update_server/UpdateServer.h"

#include "platform/digest.h"
#include "update_server/PackageBuilder.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <thread>
#include <memory>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn::updateserver {

namespace {

constexpr const char* kManifestPath = "/manifest";
/// A pattern, not a name: the package is served under whatever name its manifest gives.
constexpr const char* kPackagePattern = "/packages/.+";
constexpr const char* kVerificationPath = "/v1/artifacts/verify";
/// Redirects point below this prefix, where the same resources are served without faults.
constexpr const char* kMovedPrefix = "/moved";
constexpr const char* kJsonType = "application/json";
constexpr const char* kPackageType = "application/zip";
// Upper bound on one read-and-write step of a package body, and on the part sent before a stall.
constexpr std::size_t kSendChunk = 64 * 1024;
// A stall or hold that no releaseStalls ends within this time gives up, and the download is
// aborted.
constexpr auto kLongestStall = std::chrono::seconds(60);
constexpr const char* kUnknownDigest = "0000000000000000000000000000000000000000000000000000000000000000";

/// A file read by several provider calls; closed when the response is gone.
struct OpenFile {
  int fd = -1;
  std::size_t size = 0;
  // Runs when the last shared_ptr copy held by the provider goes, so the descriptor stays open
  // across every chunk of one response.
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Sends at most one kSendChunk starting at `offset`. pread takes its own offset, so calls share no
// file position, and the server calls again with the offset advanced by what was written. A failed
// read or end of file returns false, which ends the response.
bool sendFileRange(const OpenFile& file, std::size_t offset, std::size_t length, httplib::DataSink& sink) {
  std::vector<char> buffer(std::min(length, kSendChunk));
  const ssize_t got = ::pread(file.fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  if (got <= 0) return false;
  return sink.write(buffer.data(), static_cast<std::size_t>(got));
}

/// Sends `body`, or with a body cut short only its first half after declaring the whole length.
void setJsonBody(httplib::Response& response, const std::string& body, const Fault& fault) {
  if (fault.kind != FaultKind::CutShort) {
    response.set_content(body, kJsonType);
    return;
  }
  // The full length is declared, but any call after the first returns false, so only body.size()/2
  // bytes go out: a 17-byte body sends 8, then the connection ends. `body` is captured by copy
  // because the provider runs after this function returns.
  response.set_content_provider(body.size(), kJsonType,
                                [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  if (offset > 0) return false;
                                  return sink.write(body.data(), body.size() / 2);
                                });
}

std::string verificationAnswer(bool genuine) {
  return genuine ? R"({"genuine":true})" : R"({"genuine":false})";
}

} // namespace

bool publishArchive(const fs::path& zipPath, const fs::path& workFolder, const std::string& version,
                    const std::vector<unsigned char>& key, PublishedPackage& package, std::string& error) {
  package = PublishedPackage{version, zipPath, sha256FileHex(zipPath.string()), {}, {}};
  // An empty digest is taken to mean the archive could not be read.
  if (package.sha256.empty()) {
    error = "cannot read " + zipPath.string();
    return false;
  }
  // An empty key publishes the ZIP as it is, so the manifest carries neither plaintext_sha256 nor
  // a key.
  if (key.empty()) return true;
  std::error_code ignored;
  fs::create_directories(workFolder, ignored);
  const fs::path container = workFolder / (zipPath.filename().string() + ".container");
  // From here on the container is the served file. Its digest becomes sha256, and the ZIP's digest
  // moves to plaintextSha256.
  if (!encryptToContainer(zipPath, container, key, error)) return false;
  package.plaintextSha256 = package.sha256;
  package.sha256 = sha256FileHex(container.string());
  package.file = container;
  package.keyText = base64Encode(key);
  return true;
}

UpdateServer::UpdateServer(const fs::path& certificate, const fs::path& key)
    : server_(certificate.c_str(), key.c_str()) {
  // Every route is registered twice, at the root and under kMovedPrefix, so a Redirect fault leads
  // to a path where faultFor gives no fault.
  for (const std::string prefix : {"", kMovedPrefix}) {
    server_.Get(prefix + kManifestPath,
                [this](const httplib::Request& request, httplib::Response& response) {
                  serveManifest(request, response);
                });
    server_.Get(prefix + kPackagePattern, [this](const httplib::Request& request, httplib::Response& response) {
      servePackage(request, response);
    });
    server_.Post(prefix + kVerificationPath, [this](const httplib::Request& request, httplib::Response& response) {
      serveVerification(request, response);
    });
  }
}

// Wakes any handler waiting in a stall, so server threads are not left blocked for up to
// kLongestStall.
UpdateServer::~UpdateServer() {
  releaseStalls();
}

std::string UpdateServer::manifestUrl(int port) {
  return "https://127.0.0.1:" + std::to_string(port) + kManifestPath + "?platform=linux";
}

void UpdateServer::publish(PublishedPackage package) {
  std::lock_guard lock(mutex_);
  package_ = std::move(package);
}

void UpdateServer::setFault(Endpoint endpoint, Fault fault) {
  std::lock_guard lock(mutex_);
  // A new Stall fault closes the gate again; otherwise a release made for an earlier stall would
  // let this one pass at once.
  if (fault.kind == FaultKind::Stall) stallReleased_ = false;
  switch (endpoint) {
  case Endpoint::Manifest:
    manifestFault_ = std::move(fault);
    break;
  case Endpoint::Package:
    packageFault_ = std::move(fault);
    break;
  case Endpoint::Verification:
    verificationFault_ = std::move(fault);
    break;
  }
}

void UpdateServer::setChunkedPackage(bool chunked) {
  std::lock_guard lock(mutex_);
  chunked_ = chunked;
}

void UpdateServer::setSendRate(std::uint64_t bytesPerSecond) {
  std::lock_guard lock(mutex_);
  sendRate_ = bytesPerSecond;
}

void UpdateServer::releaseStalls() {
  {
    std::lock_guard lock(mutex_);
    stallReleased_ = true;
    // Counts every call, so a Hold can tell a release made after its request arrived from an older
    // one. The notify happens after the lock is dropped.
    ++releases_;
  }
  stallChanged_.notify_all();
}

void UpdateServer::setHoldListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  holdListener_ = std::move(listener);
}

std::vector<RecordedRequest> UpdateServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void UpdateServer::record(const httplib::Request& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back({request.method, request.target, request.get_header_value("Content-Type"), request.body});
}

Fault UpdateServer::faultFor(Endpoint endpoint, const httplib::Request& request) {
  // Every request is logged in arrival order, including those under kMovedPrefix.
  record(request);
  // Paths under kMovedPrefix always get a Fault of kind None.
  if (request.path.starts_with(kMovedPrefix)) return {};
  std::lock_guard lock(mutex_);
  switch (endpoint) {
  case Endpoint::Manifest:
    return manifestFault_;
  case Endpoint::Package:
    return packageFault_;
  case Endpoint::Verification:
    return verificationFault_;
  }
  return {};
}

// Returns false when kLongestStall passes with stallReleased_ still false. The flag stays true
// until a later Stall fault resets it.
bool UpdateServer::waitForRelease() {
  std::unique_lock lock(mutex_);
  return stallChanged_.wait_for(lock, kLongestStall, [this] { return stallReleased_; });
}

bool UpdateServer::waitForReleaseAfter(unsigned long releasesBefore) {
  std::unique_lock lock(mutex_);
  return stallChanged_.wait_for(lock, kLongestStall, [this, releasesBefore] { return releases_ > releasesBefore; });
}

// Returns true when the fault has fully answered the request. Stall waits here and then returns
// false, so the endpoint answers normally after the release or the timeout. Every other kind not
// listed is left to the caller.
bool UpdateServer::answerFault(const Fault& fault, const httplib::Request& request, httplib::Response& response) {
  switch (fault.kind) {
  case FaultKind::Status:
    response.status = fault.status;
    response.set_content("fault", "text/plain");
    return true;
  case FaultKind::Redirect:
    // request.target keeps the query, so /manifest?platform=linux redirects to
    // /moved/manifest?platform=linux.
    response.set_redirect(std::string(kMovedPrefix) + request.target, 302);
    return true;
  case FaultKind::Body:
    response.set_content(fault.body, kJsonType);
    return true;
  case FaultKind::Stall:
    waitForRelease();
    return false;
  default:
    return false;
  }
}

std::string UpdateServer::manifestBody(const httplib::Request& request, const Fault& fault) const {
  std::lock_guard lock(mutex_);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("version");
  writer.String(package_.version.c_str());
  writer.Key("url");
  writer.String(("https://127.0.0.1:" + std::to_string(request.local_port) + package_.urlPath).c_str());
  if (!package_.sha256.empty()) {
    writer.Key("sha256");
    // WrongDigest changes only this field; plaintext_sha256 and the key stay as published.
    writer.String(fault.kind == FaultKind::WrongDigest ? kUnknownDigest : package_.sha256.c_str());
  }
  if (!package_.plaintextSha256.empty()) {
    writer.Key("plaintext_sha256");
    writer.String(package_.plaintextSha256.c_str());
  }
  if (!package_.keyText.empty()) {
    writer.Key("encryption");
    writer.StartObject();
    writer.Key("key");
    writer.String(package_.keyText.c_str());
    writer.EndObject();
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

void UpdateServer::serveManifest(const httplib::Request& request, httplib::Response& response) {
  const Fault fault = faultFor(Endpoint::Manifest, request);
  if (answerFault(fault, request, response)) return;
  setJsonBody(response, manifestBody(request, fault), fault);
}

void UpdateServer::serveVerification(const httplib::Request& request, httplib::Response& response) {
  const Fault fault = faultFor(Endpoint::Verification, request);
  if (answerFault(fault, request, response)) return;
  std::string hash;
  rapidjson::Document document;
  // A body that is not a JSON object with a string "sha256" leaves hash empty, and an empty hash
  // never counts as genuine.
  document.Parse(request.body.c_str());
  if (!document.HasParseError() && document.IsObject() && document.HasMember("sha256") &&
      document["sha256"].IsString()) {
    hash = document["sha256"].GetString();
  }
  bool genuine = false;
  {
    std::lock_guard lock(mutex_);
    // Either digest matches, so a client may check the container or the decrypted archive.
    genuine = !hash.empty() && (hash == package_.sha256 || hash == package_.plaintextSha256);
  }
  setJsonBody(response, verificationAnswer(genuine && fault.kind != FaultKind::UnknownArtifact), fault);
}

void UpdateServer::servePackage(const httplib::Request& request, httplib::Response& response) {
  const Fault fault = faultFor(Endpoint::Package, request);
  // A Stall on the package skips answerFault, which would wait before any byte is sent; here the
  // wait comes partway through the body instead.
  if (fault.kind != FaultKind::Stall && answerFault(fault, request, response)) return;

  fs::path path;
  bool chunked = false;
  std::uint64_t sendRate = 0;
  unsigned long releasesBefore = 0;
  std::function<void()> holdListener;
  {
    // Settings are copied under the lock, so the provider neither takes it later nor sees changes
    // made mid-download. releasesBefore is the release count when the request arrived.
    std::lock_guard lock(mutex_);
    path = package_.file;
    chunked = chunked_;
    sendRate = sendRate_;
    releasesBefore = releases_;
    holdListener = holdListener_;
  }
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::error_code ec;
  file->size = static_cast<std::size_t>(fs::file_size(path, ec));
  if (file->fd < 0 || ec) {
    response.status = 404;
    return;
  }
  if (file->size == 0) {
    response.set_content("", kPackageType);
    return;
  }
  // A stalled or held package sends its first part, then waits; a package cut short ends after its first half.
  const bool holds = fault.kind == FaultKind::Stall || fault.kind == FaultKind::Hold;
  // A 1000-byte package with Stall or Hold gets stallAt 500, and a 1 MiB one gets 65536. Without a
  // hold, stallAt is the largest size_t and is never reached.
  const std::size_t stallAt = holds ? std::min(kSendChunk, file->size / 2) : std::numeric_limits<std::size_t>::max();
  const std::size_t endAt = fault.kind == FaultKind::CutShort ? file->size / 2 : file->size;
  // Kept behind a shared_ptr because the lambda's call operator is const, and the flag must be
  // shared by every copy of the provider.
  auto stalled = std::make_shared<bool>(false);
  const FaultKind kind = fault.kind;
  const auto started = std::chrono::steady_clock::now();
  auto send = [this, file, stallAt, endAt, stalled, kind, releasesBefore, holdListener, sendRate,
               started](std::size_t offset, httplib::DataSink& sink) {
    // Only a CutShort package ends early. For 1000 bytes endAt is 500: the first call sends bytes
    // 0 to 499, and the call at offset 500 returns false under a declared length of 1000.
    if (offset >= endAt && endAt < file->size) return false;
    if (sendRate > 0) {
      // Paces by total bytes rather than per chunk. At 100000 bytes per second, the call at offset
      // 200000 sleeps until two seconds after the request began.
      std::this_thread::sleep_until(started + std::chrono::microseconds(offset * 1'000'000 / sendRate));
    }
    if (offset >= stallAt && !*stalled) {
      *stalled = true;
      if (holdListener) holdListener();
      // A timed-out wait returns false, which aborts the download.
      const bool released = kind == FaultKind::Hold ? waitForReleaseAfter(releasesBefore) : waitForRelease();
      if (!released) return false;
    }
    // Reached in chunked mode, where the body has no declared length and done() marks its end.
    if (offset >= file->size) {
      sink.done();
      return true;
    }
    // Before the stall point a step stops at stallAt, so the wait falls exactly after the first
    // part; after it, steps run to endAt.
    const std::size_t limit = offset < stallAt ? std::min(stallAt, endAt) : endAt;
    return sendFileRange(*file, offset, limit - offset, sink);
  };
  if (chunked) {
    response.set_chunked_content_provider(kPackageType, send);
  } else {
    response.set_content_provider(file->size, kPackageType,
                                  [send](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    return send(offset, sink);
                                  });
  }
}

// server_ is declared before thread_, so it is built first and thread_ is given its SSLServer.
RunningUpdateServer::RunningUpdateServer(const fs::path& certificate, const fs::path& key)
    : server_(certificate, key), thread_(server_.http()) {}

RunningUpdateServer::~RunningUpdateServer() {
  // Members are destroyed after this body, thread_ before server_, so any stalled handlers are
  // woken first.
  server_.releaseStalls();
}

} // namespace zarn::updateserver
