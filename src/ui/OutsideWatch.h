#pragma once

#include "platform/change_notice.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zarn {

/// What the page on screen shows of the file system, as plain values: the look runs on a thread of its own and
/// must not reach the UI thread's objects.
struct OutsideWatchList {
  /// The project files of the rows in view; their folders are looked at.
  std::vector<std::string> projectPaths{};
  /// The installed editor's version file; "" when the page shows no version.
  std::string versionFile{};
  /// Where the editor is looked for, in order (`findEditorExecutableIn`), then near `editorNearFolder`; both
  /// empty when the page shows no editor executable.
  std::vector<std::string> editorFolders{};
  std::string editorNearFolder{};
  /// Files whose size the page shows (finished downloads).
  std::vector<std::string> sizedFiles{};

  bool operator==(const OutsideWatchList&) const = default;
};

/// The last look's answer.
struct OutsideView {
  /// Those of the last look's project paths whose folder was not there, in the order they were given.
  std::vector<std::string> missingProjects;
  /// The first line of the version file; "" when there is none or it was not read yet.
  std::string installedVersion;
  /// The editor found; none until a page that shows it was looked at, "" when none was found.
  std::optional<std::string> editorExecutable;
  /// The sizes of the last look's sized files; none for a file that was not there.
  std::map<std::string, std::optional<std::uintmax_t>> fileSizes;

  /// Whether the last look found the folder of `projectPath` gone; a project not looked at counts as there.
  bool projectMissing(const std::string& projectPath) const;

  bool operator==(const OutsideView&) const = default;
};

/// Looks at what the page on screen shows of the file system (project folders, the installed editor) on a thread
/// of its own, so that a slow mount never holds the window: at once when the list changes or `lookNow` asks,
/// else a pause after the last look ended. Publishes each answer under its mutex and tells its listener, on the
/// worker thread, only when what the list's page shows changed.
class OutsideWatch {
public:
  static constexpr std::chrono::milliseconds kPause{1000};

  explicit OutsideWatch(ChangeListener changed, std::chrono::milliseconds pause = kPause);
  /// Returns promptly even while a look waits on the file system: the worker then ends by itself once its call
  /// returns, and tells no one.
  ~OutsideWatch();
  OutsideWatch(const OutsideWatch&) = delete;
  OutsideWatch& operator=(const OutsideWatch&) = delete;

  /// UI thread: what is in view now. A list unlike the last one is looked at at once; an empty one stops the
  /// looks.
  void watch(const OutsideWatchList& list);
  /// Looks again at once, as when an installation has just changed the editor on disk.
  void lookNow();
  /// A copy of the last answer published.
  OutsideView view() const;

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

} // namespace zarn
