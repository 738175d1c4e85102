#include "ui/OutsideWatch.h"

#include "platform/constants.h"
#include "support/LookupHold.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = 60s;
/// Longer than any test: a look that comes anyway was not waiting for the pause.
constexpr std::chrono::milliseconds kEndlessPause = std::chrono::hours(1);
/// Short, so that several looks pass within a test.
constexpr std::chrono::milliseconds kShortPause{20};

/// How often the watch told its listener, and a wait for the count.
class Tells {
public:
  ChangeListener listener() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++count_;
      changed_.notify_all();
    };
  }
  bool waitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return count_ >= count; });
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

/// Ten project folders below "projects" of a temporary folder, whose lookups are recorded and may be held.
class OutsideWatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 10; ++i) fs::create_directories(folder(i));
    lookups = std::make_unique<test::LookupHold>(temp / "projects");
  }

  fs::path folder(int i) const { return temp / "projects" / ("p" + std::to_string(i)); }
  std::string project(int i) const { return (folder(i) / "game.telvorproj").string(); }

  /// Polls `view` of `watch` until `done` holds; false after the bound.
  template <typename Done>
  static bool viewUntil(const OutsideWatch& watch, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!done(watch.view())) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  test::TempDir temp;
  std::unique_ptr<test::LookupHold> lookups;
  Tells tells;
};

TEST_F(OutsideWatchTest, LooksOnlyAtTheFoldersOfTheRowsItIsGiven) {
  OutsideWatch watch(tells.listener(), kShortPause);
  watch.watch({.projectPaths = {project(3), project(7)}});
  ASSERT_TRUE(lookups->waitForLookups(folder(3), 2, kBound));
  ASSERT_TRUE(lookups->waitForLookups(folder(7), 2, kBound));

  std::set<std::string> looked;
  for (const test::Lookup& lookup : lookups->lookups()) looked.insert(lookup.path);
  EXPECT_EQ(looked, (std::set<std::string>{folder(3).string(), folder(7).string()}));
}

TEST_F(OutsideWatchTest, PublishesEveryLookAndTellsOnlyWhatThePageWouldShowDifferently) {
  const fs::path installed = temp / "launcher" / "editor";
  test::writeFile(installed / "version.txt", "2.4.1\r\n");
  test::writeFile(installed / kEditorExecutableName, "");
  OutsideWatch watch(tells.listener(), kShortPause);
  EXPECT_FALSE(watch.view().editorExecutable.has_value()) << "nothing looked at yet";

  // The first answer differs from the empty view: the version and the executable.
  const OutsideWatchList list{.projectPaths = {project(1), project(2)},
                              .versionFile = (installed / "version.txt").string(),
                              .editorFolders = {installed.string()}};
  watch.watch(list);
  ASSERT_TRUE(tells.waitFor(1));
  EXPECT_EQ(watch.view().installedVersion, "2.4.1");
  EXPECT_EQ(watch.view().editorExecutable, (installed / kEditorExecutableName).string());

  // Looks that find the same tell no one.
  ASSERT_TRUE(lookups->waitForLookups(folder(1), 4, kBound));
  EXPECT_EQ(tells.count(), 1);

  fs::remove_all(folder(2));
  ASSERT_TRUE(tells.waitFor(2));
  EXPECT_EQ(watch.view().missingProjects, std::vector<std::string>{project(2)});
  EXPECT_TRUE(watch.view().projectMissing(project(2)));
  EXPECT_FALSE(watch.view().projectMissing(project(1)));

  // A row scrolled out of view no longer counts, and the one that came in is there: nothing on the page changed.
  const OutsideWatchList scrolled{
      .projectPaths = {project(1), project(3)}, .versionFile = list.versionFile, .editorFolders = list.editorFolders};
  watch.watch(scrolled);
  ASSERT_TRUE(viewUntil(watch, [&](const OutsideView& view) { return view.missingProjects.empty(); }));
  ASSERT_TRUE(lookups->waitForLookups(folder(3), 3, kBound));
  EXPECT_EQ(tells.count(), 2);
}

TEST_F(OutsideWatchTest, TellsWhenAPackagesSizeChangesOrItIsGone) {
  const fs::path package = temp / "downloads" / "editor-3.0.0.zip";
  test::writeFile(package, "1234");
  OutsideWatch watch(tells.listener(), kShortPause);
  watch.watch({.sizedFiles = {package.string()}});
  ASSERT_TRUE(tells.waitFor(1));
  EXPECT_EQ(watch.view().fileSizes.at(package.string()), std::optional<std::uintmax_t>(4));

  fs::remove(package);
  ASSERT_TRUE(tells.waitFor(2));
  EXPECT_EQ(watch.view().fileSizes.at(package.string()), std::nullopt);
}

TEST_F(OutsideWatchTest, TheNextLookIsDueAPauseAfterTheLastOneEnded) {
  constexpr std::chrono::milliseconds kPause{1000};
  OutsideWatch watch(tells.listener(), kPause);
  lookups->hold(kBound);
  watch.watch({.projectPaths = {project(0)}});
  ASSERT_TRUE(lookups->waitUntilHeld(kBound));

  // Held longer than the pause: counted from its start, the next look would be due at once.
  std::this_thread::sleep_for(kPause + 500ms);
  const auto released = std::chrono::steady_clock::now();
  lookups->release();
  ASSERT_TRUE(lookups->waitForLookups(folder(0), 2, kBound));
  EXPECT_GE(lookups->lookups().back().at - released, kPause);
}

TEST_F(OutsideWatchTest, AChangedListOrALookAskedForIsLookedAtAtOnce) {
  OutsideWatch watch(tells.listener(), kEndlessPause);
  watch.watch({.projectPaths = {project(0)}});
  ASSERT_TRUE(lookups->waitForLookups(folder(0), 1, kBound));

  watch.watch({.projectPaths = {project(5)}});
  EXPECT_TRUE(lookups->waitForLookups(folder(5), 1, kBound));
  watch.lookNow();
  EXPECT_TRUE(lookups->waitForLookups(folder(5), 2, kBound));
}

TEST_F(OutsideWatchTest, EndsPromptlyWhileALookWaitsOnTheFileSystem) {
  // The listener outlives the watch: a late call must not reach a destroyed counter.
  const auto lateTells = std::make_shared<std::atomic<int>>(0);
  auto watch = std::make_unique<OutsideWatch>([lateTells] { ++*lateTells; }, kShortPause);
  lookups->hold(kBound);
  watch->watch({{project(4)}, "", {}, ""});
  ASSERT_TRUE(lookups->waitUntilHeld(kBound));

  watch.reset();
  EXPECT_EQ(lookups->held(), 1) << "the watch waited for the look to end";
  lookups->release();
}

} // namespace
} // namespace zarn
