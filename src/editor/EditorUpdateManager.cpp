/*
 * Holds the state the UI reads and the worker thread that runs one update pipeline at a time.
 * `checkForUpdates` joins any previous worker, clears the cancel signals and resets progress to
 * Checking under the mutex. It then starts a thread that runs `runUpdate` and sets
 * `workerFinished_`, and the per-frame `joinWorkerIfFinished` joins that thread. Every read of
 * published state is a copy taken under `mutex_`, and the install paths are derived from the
 * launcher folder.
 */
#include "editor/EditorUpdateManager.h"

#include "editor/EditorProcess.h"
#include "editor/UpdateText.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn {

namespace {
constexpr const char* kManagedFolderName = "editor";
constexpr const char* kVersionFileName = ".telvor_editor_version";
constexpr const char* kCheckingMessage = "Checking for updates\u2026";
constexpr const char* kWorkerNotStarted = "Could not start the update check.";

bool isBusy(EditorUpdateState state) {
  return state == EditorUpdateState::Checking || state == EditorUpdateState::Downloading ||
         state == EditorUpdateState::Installing;
}
} // namespace

EditorUpdateManager::EditorUpdateManager(std::string manifestUrl, std::string downloadsDirectory,
                                         EditorUpdateOptions options)
    : manifestUrl_(std::move(manifestUrl)), downloadsDirectory_(std::move(downloadsDirectory)),
      options_(std::move(options)) {}

EditorUpdateManager::~EditorUpdateManager() {
  requestCancel();
  if (worker_.joinable()) worker_.join();
}

void EditorUpdateManager::checkForUpdates() {
  {
    std::lock_guard lock(mutex_);
    // A run that is still Checking, Downloading or Installing makes this call do nothing; a run
    // that finished or failed lets a new one start.
    if (isBusy(state_)) return;
  }
  if (worker_.joinable()) {
    // A worker that has left its busy states but has not yet been joined by a frame may still be
    // finishing. Joining here waits for it before `worker_` is reassigned, because assigning to a
    // joinable thread terminates the program.
    worker_.join();
    // That worker's finished flag is consumed here; left set, the next frame would join the new, running worker.
    workerFinished_.store(false);
  }
  // Both cancel signals are cleared before the new worker exists, so a cancel left over from the
  // previous run cannot end this one.
  cancelRequested_.store(false);
  requestStop_.rearm();
  {
    std::lock_guard lock(mutex_);
    state_ = EditorUpdateState::Checking;
    statusMessage_ = kCheckingMessage;
    downloadedBytes_ = 0;
    totalBytes_ = 0;
  }
  try {
    worker_ = std::thread([this] {
      runUpdate();
      workerFinished_.store(true);
      // The next frame joins the worker.
      if (changeListener_) changeListener_();
    });
  } catch (const std::system_error&) {
    // Out of threads or memory: the run fails like any other, and the next check may try again.
    setFailed(kWorkerNotStarted);
  }
}

void EditorUpdateManager::requestCancel() {
  cancelRequested_.store(true);
  requestStop_.stop();
}

void EditorUpdateManager::joinWorkerIfFinished() {
  // `exchange` clears the flag in the same step, so each finished worker is joined only once.
  if (workerFinished_.exchange(false) && worker_.joinable()) worker_.join();
}

void EditorUpdateManager::removeDownload(std::int32_t index) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= downloads_.size()) return;
    const auto entry = downloads_.begin() + index;
    // An entry that is still downloading stays in the list, and its file is kept.
    if (entry->status == DownloadStatus::Downloading) return;
    path = entry->filePath;
    downloads_.erase(entry);
  }
  // The file is removed outside the lock. An entry without a path just leaves the list with
  // nothing deleted, and a failure to delete is ignored.
  if (path.empty()) return;
  std::error_code ignored;
  fs::remove(path, ignored);
}

EditorUpdateState EditorUpdateManager::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::string EditorUpdateManager::statusMessage() const {
  std::lock_guard lock(mutex_);
  return statusMessage_;
}

std::uint64_t EditorUpdateManager::downloadedBytes() const {
  std::lock_guard lock(mutex_);
  return downloadedBytes_;
}

std::uint64_t EditorUpdateManager::totalBytes() const {
  std::lock_guard lock(mutex_);
  return totalBytes_;
}

std::vector<DownloadEntry> EditorUpdateManager::downloads() const {
  std::lock_guard lock(mutex_);
  return downloads_;
}

std::string EditorUpdateManager::installDirectory() const {
  return (fs::path(options_.launcherFolder) / kManagedFolderName).string();
}

std::string EditorUpdateManager::versionFilePath() const {
  return (fs::path(installDirectory()) / kVersionFileName).string();
}

std::string EditorUpdateManager::installedVersion() const {
  return readFirstLine(versionFilePath());
}

std::string EditorUpdateManager::findLocalEditor() const {
  return findEditorExecutableNear(options_.launcherFolder);
}

std::string EditorUpdateManager::managedEditorExecutable() const {
  return findEditorExecutableIn(installDirectory());
}

} // namespace zarn
