/*
 * Runs one update. runUpdate checks the manifest URL and fetchManifest downloads and parses the
 * manifest. obtainPackage then reuses a cached package whose digest matches or calls
 * downloadPackage, and installPackage finishes. A download streams into a freshly created ".part"
 * file through receivePackageData and reportDownloadProgress, is checked against the manifest's
 * sha256 and is renamed to the package name only when whole. The shared status fields and
 * downloads_ are changed here only under PublishLock, and cancelRequested_ is read at each step so
 * a cancel ends the run at the next check.
 */
#include "editor/EditorUpdateManager.h"

#include "editor/FileDescriptor.h"
#include "editor/UpdateText.h"
#include "platform/digest.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kPackagePrefix = "telvor_editor_";
constexpr const char* kPackageExtension = ".zip";
constexpr const char* kPartSuffix = ".part";
constexpr std::size_t kPartFileBuffer = 256 * 1024;

constexpr const char* kOfflineMessage = "Installed (offline mode)";
constexpr const char* kNotConfiguredMessage = "Update server not configured. Please locate or install ZARN Editor.";
constexpr const char* kInvalidManifestUrl = "The update manifest URL must be a valid https:// URL.";
constexpr const char* kUnreachableMessage = "Could not reach the update server, and no local editor was found.";
constexpr const char* kInvalidManifestJson = "The update manifest is not valid JSON.";
constexpr const char* kMissingManifestField = "The update manifest is missing its version or url field.";
constexpr const char* kInvalidPackageUrl = "The package URL in the update manifest must be a valid https:// URL.";
constexpr const char* kCannotWriteDownloads = "Could not write to the downloads directory.";
constexpr const char* kDownloadCancelled = "Download cancelled.";
constexpr const char* kDownloadFailed = "The editor package download failed.";
constexpr const char* kCannotFinalize = "Could not finalize the downloaded package.";
constexpr const char* kPackageChecksumFailed = "The downloaded package failed its checksum verification.";

/// The size the server declared for the body; 0 when it declared none.
std::uint64_t declaredLength(const httplib::Response& response) {
  // get_header_value gives "" for a missing header, which from_chars rejects, so the result is 0.
  const std::string text = response.get_header_value("Content-Length");
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  // Text with trailing characters such as "12abc", or a value beyond 64 bits, also counts as no
  // declaration.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return length;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using PartFile = std::unique_ptr<std::FILE, FileCloser>;

/// The part file, new and never a link's target, as a stream with a large buffer: the client hands the body over
/// a few kilobytes at a time. Null when it cannot be created.
PartFile createPartFile(const std::string& path) {
  const int fd = createFreshFile(path);
  if (fd < 0) return nullptr;
  // fdopen takes over the descriptor only when it succeeds, so on failure it is closed here.
  PartFile file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  std::setvbuf(file.get(), nullptr, _IOFBF, kPartFileBuffer);
  return file;
}

void deletePath(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

} // namespace

void EditorUpdateManager::runUpdate() {
  // With a local editor the run ends as installed offline; without one it goes back to Idle.
  if (!isUpdateServerConfigured(manifestUrl_)) {
    endOffline(kNotConfiguredMessage, EditorUpdateState::Idle);
    return;
  }

  UpdateManifest manifest;
  switch (fetchManifest(manifest)) {
  case ManifestFetch::Received:
    break;
  case ManifestFetch::Unreachable:
    endOffline(kUnreachableMessage, EditorUpdateState::Failed);
    return;
  case ManifestFetch::Cancelled:
    // The run was on its way to the download; without a manifest it ends as that download would.
    setFailed(kDownloadCancelled);
    return;
  case ManifestFetch::Failed:
    return;
  }

  HttpsUrl packageUrl;
  if (!splitHttpsUrl(manifest.url, packageUrl)) {
    setFailed(kInvalidPackageUrl);
    return;
  }
  // A local editor of exactly the manifest's version ends the run without a download.
  if (!findLocalEditor().empty() && installedVersion() == manifest.version) {
    setState(EditorUpdateState::Installed, "Installed \u2014 version " + manifest.version);
    return;
  }

  std::error_code ignored;
  fs::create_directories(downloadsDirectory_, ignored);
  // The version, after sanitizeForFileName, names the cached package, so a later run of the same
  // version can reuse it through obtainPackage.
  const std::string packagePath =
      (fs::path(downloadsDirectory_) / (kPackagePrefix + sanitizeForFileName(manifest.version) + kPackageExtension))
          .string();
  if (obtainPackage(manifest, packageUrl, packagePath) == PackageFate::Stop) return;
  installPackage(manifest, packagePath);
}

EditorUpdateManager::ManifestFetch EditorUpdateManager::fetchManifest(UpdateManifest& manifest) {
  HttpsUrl manifestUrl;
  if (!splitHttpsUrl(manifestUrl_, manifestUrl)) {
    setFailed(kInvalidManifestUrl);
    return ManifestFetch::Failed;
  }

  const auto client = makeHttpsClient(manifestUrl.host, manifestUrl.port, options_.manifest);
  // The watch spans the request; afterwards only cancelRequested_ tells a cancel from a network
  // failure.
  const RequestStop::Watch watch(requestStop_, *client);
  const httplib::Result result = client->Get(manifestUrl.path);
  if (!result) return cancelRequested_.load() ? ManifestFetch::Cancelled : ManifestFetch::Unreachable;
  // Any status but 200 fails, with the code in the message.
  if (result->status != 200) {
    setFailed("The update server returned HTTP " + std::to_string(result->status) + " for the manifest.");
    return ManifestFetch::Failed;
  }
  switch (parseUpdateManifest(result->body, manifest)) {
  case ManifestParse::Valid:
    return ManifestFetch::Received;
  case ManifestParse::NotJson:
    setFailed(kInvalidManifestJson);
    return ManifestFetch::Failed;
  case ManifestParse::MissingVersionOrUrl:
    setFailed(kMissingManifestField);
    return ManifestFetch::Failed;
  }
  return ManifestFetch::Failed;
}

EditorUpdateManager::PackageFate EditorUpdateManager::obtainPackage(const UpdateManifest& manifest,
                                                                    const HttpsUrl& packageUrl,
                                                                    const std::string& packagePath) {
  std::error_code ec;
  const bool present = fs::exists(fs::symlink_status(packagePath, ec));
  // An error reading the status counts as absent, and the package is downloaded anew.
  if (present && !ec) {
    // Without a manifest sha256 an existing file is taken as it is; with one, a mismatch removes
    // it before the new download.
    if (manifest.sha256.empty() || sha256FileHex(packagePath) == manifest.sha256) return PackageFate::Install;
    deletePath(packagePath);
  }
  return downloadPackage(manifest, packageUrl, packagePath);
}

EditorUpdateManager::PackageFate EditorUpdateManager::downloadPackage(const UpdateManifest& manifest,
                                                                      const HttpsUrl& packageUrl,
                                                                      const std::string& packagePath) {
  {
    const PublishLock lock(mutex_, changeListener_);
    state_ = EditorUpdateState::Downloading;
    statusMessage_ = "Downloading editor " + manifest.version + "\u2026";
    // Progress restarts at 0 for this download; 0 as a total means unknown.
    downloadedBytes_ = 0;
    totalBytes_ = 0;
    // The new entry goes to the front, and every front() below refers to it.
    downloads_.insert(downloads_.begin(), DownloadEntry{manifest.version, packagePath});
  }

  const auto client = makeHttpsClient(packageUrl.host, packageUrl.port, options_.package);
  const RequestStop::Watch watch(requestStop_, *client);

  const std::string partPath = packagePath + kPartSuffix;
  // createFreshFile unlinks a part file left by an earlier run, so the download always starts at
  // byte 0.
  PartFile part = createPartFile(partPath);
  if (!part) {
    failDownload(kCannotWriteDownloads);
    return PackageFate::Stop;
  }

  // Progress is counted here rather than in the client's progress callback, which stays silent for a body sent
  // in chunks without a declared length.
  std::uint64_t declared = 0;
  std::uint64_t received = 0;
  const httplib::Result result = client->Get(
      packageUrl.path,
      [&](const httplib::Response& response) {
        // A missing or malformed Content-Length leaves declared at 0, reported as an unknown
        // total.
        declared = declaredLength(response);
        return true;
      },
      [&](const char* data, std::size_t size) {
        // Returning false from here ends the transfer, and the result then reports an error.
        if (!receivePackageData(part.get(), data, size)) return false;
        received += size;
        return reportDownloadProgress(received, declared);
      });
  bool streamFailed = std::fflush(part.get()) != 0 || std::ferror(part.get()) != 0;
  // fclose comes first in the || so the stream is closed even when flushing failed.
  streamFailed = std::fclose(part.release()) != 0 || streamFailed;

  // Checked before the result because a cancel also fails the request, and it is reported as a
  // cancel rather than a failed download.
  if (cancelRequested_.load()) {
    deletePath(partPath);
    failDownload(kDownloadCancelled);
    return PackageFate::Stop;
  }
  // A failed transfer, a status other than 200 or a failed write all discard the part file.
  if (!result || result->status != 200 || streamFailed) {
    deletePath(partPath);
    failDownload(kDownloadFailed);
    return PackageFate::Stop;
  }
  // The digest is checked on the part file, so packagePath only ever receives a whole file that
  // matched it.
  if (!manifest.sha256.empty() && sha256FileHex(partPath) != manifest.sha256) {
    deletePath(partPath);
    failDownload(kPackageChecksumFailed);
    return PackageFate::Stop;
  }
  std::error_code ec;
  fs::rename(partPath, packagePath, ec);
  if (ec) {
    failDownload(kCannotFinalize);
    return PackageFate::Stop;
  }
  const PublishLock lock(mutex_, changeListener_);
  // front() is the entry added when this download began.
  if (!downloads_.empty()) downloads_.front().status = DownloadStatus::Downloaded;
  return PackageFate::Install;
}

bool EditorUpdateManager::receivePackageData(std::FILE* part, const char* data, std::size_t size) {
  // Checked per block, so a cancel stops writing at the next block even before progress is next
  // reported.
  if (cancelRequested_.load()) return false;
  return std::fwrite(data, 1, size, part) == size;
}

bool EditorUpdateManager::reportDownloadProgress(std::uint64_t received, std::uint64_t total) {
  const PublishLock lock(mutex_, changeListener_);
  downloadedBytes_ = received;
  totalBytes_ = total;
  if (!downloads_.empty()) {
    downloads_.front().downloadedBytes = received;
    downloads_.front().totalBytes = total;
  }
  // Returning false on a cancel also ends the transfer.
  return !cancelRequested_.load();
}

void EditorUpdateManager::setState(EditorUpdateState state, const std::string& message) {
  const PublishLock lock(mutex_, changeListener_);
  state_ = state;
  statusMessage_ = message;
}

void EditorUpdateManager::setFailed(const std::string& message) {
  setState(EditorUpdateState::Failed, message);
}

void EditorUpdateManager::endOffline(const std::string& messageWithoutEditor, EditorUpdateState stateWithoutEditor) {
  // A local editor turns any requested ending into InstalledOffline.
  if (!findLocalEditor().empty()) {
    setState(EditorUpdateState::InstalledOffline, kOfflineMessage);
  } else {
    setState(stateWithoutEditor, messageWithoutEditor);
  }
}

void EditorUpdateManager::failDownload(const std::string& message) {
  const PublishLock lock(mutex_, changeListener_);
  // Only the current download, the front entry, is marked; failInstall marks every entry of a
  // version.
  if (!downloads_.empty()) downloads_.front().status = DownloadStatus::Failed;
  state_ = EditorUpdateState::Failed;
  statusMessage_ = message;
}

void EditorUpdateManager::failInstall(const std::string& version, const std::string& message) {
  const PublishLock lock(mutex_, changeListener_);
  for (DownloadEntry& entry : downloads_) {
    if (entry.version == version) entry.status = DownloadStatus::Failed;
  }
  state_ = EditorUpdateState::Failed;
  statusMessage_ = message;
}

} // namespace zarn
