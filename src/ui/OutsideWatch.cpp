#include "ui/OutsideWatch.h"

#include "editor/EditorProcess.h"
#include "editor/UpdateText.h"
#include "state/ProjectRecord.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace zarn {
namespace {

/// Whether anything is at the project's folder; a failed query counts as nothing.
bool projectFolderExists(const std::string& projectPath) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(projectLocation(projectPath), ec);
  return !ec && std::filesystem::exists(status);
}

bool looksForEditor(const OutsideWatchList& list) {
  return !list.editorFolders.empty() || !list.editorNearFolder.empty();
}

bool watchesNothing(const OutsideWatchList& list) {
  return list.projectPaths.empty() && list.versionFile.empty() && !looksForEditor(list) && list.sizedFiles.empty();
}

/// The file's size; none when it cannot be read.
std::optional<std::uintmax_t> fileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? std::nullopt : std::optional<std::uintmax_t>(size);
}

/// What `view` shows of `list`'s page: its missing projects and package sizes among the list's, as a look at that
/// list answers them.
OutsideView shownOf(const OutsideView& view, const OutsideWatchList& list) {
  OutsideView shown{{}, view.installedVersion, view.editorExecutable, {}};
  for (const std::string& path : list.projectPaths) {
    if (view.projectMissing(path)) shown.missingProjects.push_back(path);
  }
  for (const std::string& path : list.sizedFiles) {
    if (const auto found = view.fileSizes.find(path); found != view.fileSizes.end()) shown.fileSizes.insert(*found);
  }
  return shown;
}

} // namespace

bool OutsideView::projectMissing(const std::string& projectPath) const {
  return std::find(missingProjects.begin(), missingProjects.end(), projectPath) != missingProjects.end();
}

struct OutsideWatch::Shared {
  explicit Shared(ChangeListener listener, std::chrono::milliseconds lookPause)
      : changed(std::move(listener)), pause(lookPause) {}

  void run();
  /// The answer for `list`, looked at without the lock; none when the watch stopped meanwhile.
  std::optional<OutsideView> look(const OutsideWatchList& list, const OutsideView& before) const;

  const ChangeListener changed;
  const std::chrono::milliseconds pause;
  std::mutex mutex;
  /// The worker waits on it for a list, a look asked for, its next look or the stop.
  std::condition_variable wake;
  /// The owner's destructor waits on it for a listener call under way.
  std::condition_variable told;
  OutsideWatchList list;
  bool lookDue = false;
  bool looking = false;
  int telling = 0;
  /// Also read between the calls of a look, without the lock.
  std::atomic<bool> stopping{false};
  OutsideView view;
};

std::optional<OutsideView> OutsideWatch::Shared::look(const OutsideWatchList& watched,
                                                     const OutsideView& before) const {
  OutsideView seen = before;
  seen.missingProjects.clear();
  for (const std::string& path : watched.projectPaths) {
    if (stopping) return std::nullopt;
    if (!projectFolderExists(path)) seen.missingProjects.push_back(path);
  }
  if (stopping) return std::nullopt;
  // What the list does not show keeps its last answer, so that a page switch shows it before its own look ends.
  if (!watched.versionFile.empty()) seen.installedVersion = readFirstLine(watched.versionFile);
  if (looksForEditor(watched)) {
    seen.editorExecutable = findEditorExecutableAmong(watched.editorFolders, watched.editorNearFolder);
  }
  seen.fileSizes.clear();
  for (const std::string& path : watched.sizedFiles) {
    if (stopping) return std::nullopt;
    seen.fileSizes[path] = fileSize(path);
  }
  return seen;
}

void OutsideWatch::Shared::run() {
  std::unique_lock lock(mutex);
  auto nextLook = std::chrono::steady_clock::now();
  while (!stopping) {
    if (watchesNothing(list) || (!lookDue && std::chrono::steady_clock::now() < nextLook)) {
      if (watchesNothing(list)) {
        wake.wait(lock);
      } else {
        wake.wait_until(lock, nextLook);
      }
      continue;
    }
    // 1. The look, without the lock: a network mount may take seconds over each call.
    lookDue = false;
    looking = true;
    const OutsideWatchList watched = list;
    const OutsideView before = view;
    lock.unlock();
    std::optional<OutsideView> seen = look(watched, before);
    lock.lock();
    looking = false;
    nextLook = std::chrono::steady_clock::now() + pause;
    if (!seen) break;

    // 2. Published always; told only when the page of that list would draw something else.
    const bool shown = shownOf(view, watched) != *seen;
    view = std::move(*seen);
    if (!shown || stopping || !changed) continue;
    ++telling;
    lock.unlock();
    changed();
    lock.lock();
    --telling;
    told.notify_all();
  }
}

OutsideWatch::OutsideWatch(ChangeListener changed, std::chrono::milliseconds pause)
    : shared_(std::make_shared<Shared>(std::move(changed), pause)) {
  // The thread holds the shared part, so that a worker left behind in a slow call outlives this object safely.
  worker_ = std::thread([shared = shared_] { shared->run(); });
}

OutsideWatch::~OutsideWatch() {
  bool looking = false;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
    shared_->told.wait(lock, [this] { return shared_->telling == 0; });
    looking = shared_->looking;
  }
  // A look may wait on a file system that does not answer; the worker then ends when its call returns.
  if (looking) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

void OutsideWatch::watch(const OutsideWatchList& list) {
  std::lock_guard lock(shared_->mutex);
  if (list == shared_->list) return;
  shared_->list = list;
  shared_->lookDue = true;
  shared_->wake.notify_all();
}

void OutsideWatch::lookNow() {
  std::lock_guard lock(shared_->mutex);
  shared_->lookDue = true;
  shared_->wake.notify_all();
}

OutsideView OutsideWatch::view() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->view;
}

} // namespace zarn
