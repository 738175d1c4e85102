/*
 * Installs a downloaded editor package. installPackage marks the run and the matching downloads as
 * installing, empties a staging folder beside the managed folder and calls unpackIntoStaging. That
 * method decrypts an encrypted package to a temporary copy, compares the plaintext digest, asks
 * verifyPackageAuthenticity to confirm a digest and only then extracts. A filled staging folder is
 * swapped in with putFolderInPlace before the version file is written and the downloads are marked
 * installed. Failures end through failInstall, which marks the version's downloads and the run as
 * failed.
 */
#include "editor/ArtifactAuthenticity.h"
#include "editor/EditorUpdateManager.h"
#include "editor/FolderReplacement.h"
#include "editor/PackageArchive.h"
#include "editor/PackageContainer.h"
#include "platform/digest.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kStagingFolderName = "editor-staging";
constexpr const char* kDecryptedSuffix = ".decrypted.zip";
constexpr const char* kVersionLineEnd = "\r\n";

constexpr const char* kDecryptFailedPrefix = "Decrypting editor package failed: ";
constexpr const char* kPlaintextChecksumFailed =
    "The decrypted editor package failed plaintext checksum verification.";
constexpr const char* kAuthenticityFailedPrefix = "Artifact authenticity verification failed: ";
constexpr const char* kNoDigestToVerify = "The update manifest gives no SHA-256 digest to verify.";
constexpr const char* kNotReadableArchive = "The editor package is not a readable zip archive.";
constexpr const char* kInstallCancelled = "Install cancelled.";
constexpr const char* kExtractFailed = "Extracting the editor package failed.";
constexpr const char* kCannotPutInPlace = "Could not move the extracted editor into place.";

void deletePath(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Truncates any earlier file, leaving only the version and a CRLF.
void writeVersionFile(const std::string& path, const std::string& version) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << version << kVersionLineEnd;
}

} // namespace

void EditorUpdateManager::installPackage(const UpdateManifest& manifest, const std::string& packagePath) {
  {
    const PublishLock lock(mutex_, changeListener_);
    state_ = EditorUpdateState::Installing;
    statusMessage_ = "Installing editor " + manifest.version + "\u2026";
    // Only downloads of this version that finished downloading move to Installing.
    for (DownloadEntry& entry : downloads_) {
      if (entry.version == manifest.version && entry.status == DownloadStatus::Downloaded) {
        entry.status = DownloadStatus::Installing;
      }
    }
  }
  const fs::path managedFolder = installDirectory();
  // Staging shares the managed folder's parent, so putFolderInPlace renames between siblings.
  const fs::path staging = managedFolder.parent_path() / kStagingFolderName;
  // A staging folder left by an earlier run is removed so none of its files end up in the install.
  deletePath(staging);
  std::error_code ignored;
  fs::create_directories(staging, ignored);

  if (!unpackIntoStaging(manifest, packagePath, staging.string())) return;

  if (!putFolderInPlace(staging, managedFolder)) {
    // On false the managed folder is as it was, so only staging needs removing.
    deletePath(staging);
    failInstall(manifest.version, kCannotPutInPlace);
    return;
  }
  // Written only after the swap, so the file never names a version that is not in place.
  writeVersionFile(versionFilePath(), manifest.version);

  const PublishLock lock(mutex_, changeListener_);
  for (DownloadEntry& entry : downloads_) {
    // Every entry of this version becomes Installed, whatever its status.
    if (entry.version == manifest.version) entry.status = DownloadStatus::Installed;
  }
  state_ = EditorUpdateState::Installed;
  statusMessage_ = "Installed \u2014 version " + manifest.version;
}

bool EditorUpdateManager::unpackIntoStaging(const UpdateManifest& manifest, const std::string& packagePath,
                                            const std::string& stagingFolder) {
  std::string archive = packagePath;
  std::string decryptedCopy;
  if (isEncryptedPackage(packagePath)) {
    // For example, package.zip is decrypted into package.zip.decrypted.zip beside it.
    decryptedCopy = packagePath + kDecryptedSuffix;
    std::string error;
    if (!decryptPackage(packagePath, decryptedCopy, manifest.key, error)) {
      deletePath(decryptedCopy);
      failInstall(manifest.version, kDecryptFailedPrefix + error);
      return false;
    }
    // The file's hex digest must equal the manifest text exactly.
    if (!manifest.plaintextSha256.empty() && sha256FileHex(decryptedCopy) != manifest.plaintextSha256) {
      deletePath(decryptedCopy);
      failInstall(manifest.version, kPlaintextChecksumFailed);
      return false;
    }
    archive = decryptedCopy;
  } else if (!manifest.plaintextSha256.empty() && sha256FileHex(packagePath) != manifest.plaintextSha256) {
    // A plain package is its own plaintext, and it is "plaintext_sha256" that the server is asked about: that digest
    // must be the one of these bytes as well as "sha256", or a genuine digest of another artifact would pass.
    failInstall(manifest.version, kPlaintextChecksumFailed);
    return false;
  }

  // Nothing is unpacked that the update server has not confirmed as genuine, so a manifest without a digest is
  // refused rather than installed unchecked. The manifest's own texts are sent: the server judges what it published.
  const std::string& hash = manifest.plaintextSha256.empty() ? manifest.sha256 : manifest.plaintextSha256;
  // This message is the one shown when hash is empty, since verifyPackageAuthenticity is then
  // never called.
  std::string error = kNoDigestToVerify;
  if (hash.empty() || !verifyPackageAuthenticity(*this, hash, error)) {
    if (!decryptedCopy.empty()) deletePath(decryptedCopy);
    // With no digest the cancel flag is not consulted, and the refusal is reported as such.
    if (!hash.empty() && cancelRequested_.load()) {
      // The cancel ended the request; the run stops as a cancel before the first entry would.
      deletePath(stagingFolder);
      failInstall(manifest.version, kInstallCancelled);
    } else {
      failInstall(manifest.version, kAuthenticityFailedPrefix + error);
    }
    return false;
  }

  const ExtractResult extracted = extractPackage(archive, stagingFolder, cancelRequested_);
  // The decrypted copy is removed whatever the result, as staging now holds all that was
  // extracted.
  if (!decryptedCopy.empty()) deletePath(decryptedCopy);
  switch (extracted) {
  case ExtractResult::Extracted:
    return true;
  // Nothing was written, so staging stays as the empty folder created for it.
  case ExtractResult::NotReadable:
    failInstall(manifest.version, kNotReadableArchive);
    return false;
  case ExtractResult::Stopped:
    deletePath(stagingFolder);
    failInstall(manifest.version, cancelRequested_.load() ? kInstallCancelled : kExtractFailed);
    return false;
  }
  return false;
}

} // namespace zarn
