#pragma once

#include "editor/UpdateManifest.h"
#include "editor/UpdateText.h"
#include "platform/change_notice.h"
#include "platform/folders.h"
#include "platform/https_client.h"
#include "platform/request_stop.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarn {

/// Where the update pipeline stands. `Checking`, `Downloading` and `Installing` count as busy.
enum class EditorUpdateState : std::int32_t {
  Idle = 0,
  Checking = 1,
  Downloading = 2,
  Installing = 3,
  Installed = 4,
  InstalledOffline = 5,
  Failed = 6,
};

enum class DownloadStatus : std::int32_t {
  Downloading = 0,
  Downloaded = 1,
  Installing = 2,
  Installed = 3,
  Failed = 4,
};

/// One package download of the current run; never stored.
struct DownloadEntry {
  std::string version;
  /// The final ".zip" path, never the ".part" name.
  std::string filePath;
  DownloadStatus status = DownloadStatus::Downloading;
  std::uint64_t downloadedBytes = 0;
  /// Declared size; 0 = unknown.
  std::uint64_t totalBytes = 0;
};

/// Where the manager installs and how long its requests may take. The defaults are the launcher's own.
struct EditorUpdateOptions {
  /// The folder that holds the managed editor folder; "" when it cannot be determined.
  std::string launcherFolder = launcherDirectory();
  RequestTimeouts manifest{std::chrono::seconds(15), std::chrono::seconds(30)};
  RequestTimeouts package{std::chrono::seconds(15), std::chrono::seconds(120)};
  RequestTimeouts verification{std::chrono::seconds(10), std::chrono::seconds(15)};
};

/// Keeps the launcher's installation of the editor: runs the update pipeline on at most one worker thread and
/// publishes where it stands. Every accessor of a guarded field returns a copy taken under the one mutex.
class EditorUpdateManager {
public:
  EditorUpdateManager(std::string manifestUrl, std::string downloadsDirectory, EditorUpdateOptions options = {});
  /// Stops the worker, its request in progress at once, and waits for it.
  ~EditorUpdateManager();
  EditorUpdateManager(const EditorUpdateManager&) = delete;
  EditorUpdateManager& operator=(const EditorUpdateManager&) = delete;

  /// Told on the worker thread after each change that the accessors below would show, and when the worker has
  /// finished. Set before the first run.
  void setChangeListener(ChangeListener listener) { changeListener_ = std::move(listener); }

  /// Starts a pipeline run unless one is busy.
  void checkForUpdates();
  /// Also ends the run's request in progress at once; the worker then reports the cancel.
  void requestCancel();
  /// Joins a worker that has finished; call once per frame.
  void joinWorkerIfFinished();
  /// Removes one entry and deletes its file; refused for a bad index or an entry still downloading.
  void removeDownload(std::int32_t index);

  EditorUpdateState state() const;
  std::string statusMessage() const;
  std::uint64_t downloadedBytes() const;
  std::uint64_t totalBytes() const;
  std::vector<DownloadEntry> downloads() const;

  /// The managed editor folder: the launcher folder joined with "editor".
  std::string installDirectory() const;
  std::string versionFilePath() const;
  /// First line of the version file; "" when missing or unreadable.
  std::string installedVersion() const;
  /// The first editor in the launcher folder, its parent or the parent's parent; "" when none.
  std::string findLocalEditor() const;
  std::string managedEditorExecutable() const;

  /// The manifest URL as constructed; never changes.
  const std::string& manifestUrl() const { return manifestUrl_; }
  const EditorUpdateOptions& options() const { return options_; }
  /// What the run's requests watch, so that a cancel ends them; worker thread only.
  RequestStop& requestStop() const { return requestStop_; }

  /// The pipeline; worker thread only.
  void runUpdate();

private:
  enum class ManifestFetch { Received, Unreachable, Cancelled, Failed };
  enum class PackageFate { Install, Stop };

  void setState(EditorUpdateState state, const std::string& message);
  void setFailed(const std::string& message);
  void failDownload(const std::string& message);
  void failInstall(const std::string& version, const std::string& message);
  void endOffline(const std::string& messageWithoutEditor, EditorUpdateState stateWithoutEditor);

  ManifestFetch fetchManifest(UpdateManifest& manifest);
  PackageFate obtainPackage(const UpdateManifest& manifest, const HttpsUrl& packageUrl,
                            const std::string& packagePath);
  PackageFate downloadPackage(const UpdateManifest& manifest, const HttpsUrl& packageUrl,
                              const std::string& packagePath);
  void installPackage(const UpdateManifest& manifest, const std::string& packagePath);
  bool unpackIntoStaging(const UpdateManifest& manifest, const std::string& packagePath,
                         const std::string& stagingFolder);

  bool receivePackageData(std::FILE* part, const char* data, std::size_t size);
  bool reportDownloadProgress(std::uint64_t received, std::uint64_t total);

  const std::string manifestUrl_;
  const std::string downloadsDirectory_;
  const EditorUpdateOptions options_;

  ChangeListener changeListener_;
  mutable std::mutex mutex_;
  EditorUpdateState state_ = EditorUpdateState::Idle;
  std::string statusMessage_;
  std::uint64_t downloadedBytes_ = 0;
  std::uint64_t totalBytes_ = 0;
  std::vector<DownloadEntry> downloads_;

  std::atomic<bool> cancelRequested_{false};
  /// Set after `cancelRequested_`, so a request it ends always finds the cancel flag set.
  mutable RequestStop requestStop_;
  std::atomic<bool> workerFinished_{false};
  std::thread worker_;
};

} // namespace zarn
