#include "support/LookupHold.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <string_view>

namespace {

using LookupFunction = int (*)(const char*, struct stat*);

/// What the one hold of the program knows, shared with the lookups of every thread.
struct HoldState {
  /// Set while a hold lives, so that every other lookup goes straight through.
  std::atomic<bool> watching{false};
  std::mutex mutex;
  /// Told of each lookup recorded, begun waiting or let go, and of a release.
  std::condition_variable changed;
  std::string folder;
  bool holding = false;
  std::chrono::steady_clock::time_point holdEnds;
  int waiting = 0;
  std::vector<zarn::test::Lookup> recorded;

  bool isUnder(std::string_view path) const {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
  }

  /// Records a lookup of the watched folder and waits while it is held.
  void pass(const char* path) {
    if (!watching.load() || path == nullptr) return;
    std::unique_lock lock(mutex);
    if (!watching.load() || !isUnder(path)) return;
    recorded.push_back({path, std::chrono::steady_clock::now()});
    changed.notify_all();
    if (!holding) return;
    ++waiting;
    changed.notify_all();
    changed.wait_until(lock, holdEnds, [this] { return !holding; });
    --waiting;
    changed.notify_all();
  }
};

/// Never destroyed: a lookup may still pass on another thread while the program ends.
HoldState& holdState() {
  static HoldState* const state = new HoldState;
  return *state;
}

LookupFunction nextLookup(const char* name) {
  // The next definition in the search order: the C library's, or a sanitizer's that calls it.
  return reinterpret_cast<LookupFunction>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace zarn::test {

LookupHold::LookupHold(const std::filesystem::path& watched) {
  HoldState& s = holdState();
  std::lock_guard lock(s.mutex);
  s.folder = watched.lexically_normal().string();
  while (s.folder.size() > 1 && s.folder.back() == '/') s.folder.pop_back();
  s.recorded.clear();
  s.watching = true;
}

LookupHold::~LookupHold() {
  HoldState& s = holdState();
  std::unique_lock lock(s.mutex);
  s.holding = false;
  s.changed.notify_all();
  s.changed.wait(lock, [&s] { return s.waiting == 0; });
  s.watching = false;
}

void LookupHold::hold(std::chrono::seconds bound) {
  HoldState& s = holdState();
  std::lock_guard lock(s.mutex);
  s.holding = true;
  s.holdEnds = std::chrono::steady_clock::now() + bound;
}

void LookupHold::release() {
  HoldState& s = holdState();
  std::lock_guard lock(s.mutex);
  s.holding = false;
  s.changed.notify_all();
}

bool LookupHold::waitUntilHeld(std::chrono::seconds bound) const {
  HoldState& s = holdState();
  std::unique_lock lock(s.mutex);
  return s.changed.wait_for(lock, bound, [&s] { return s.waiting > 0; });
}

int LookupHold::held() const {
  HoldState& s = holdState();
  std::lock_guard lock(s.mutex);
  return s.waiting;
}

bool LookupHold::waitForLookups(const std::filesystem::path& path, int count, std::chrono::seconds bound) const {
  HoldState& s = holdState();
  const std::string wanted = path.string();
  std::unique_lock lock(s.mutex);
  return s.changed.wait_for(lock, bound, [&] {
    return std::count_if(s.recorded.begin(), s.recorded.end(), [&](const Lookup& l) { return l.path == wanted; }) >=
           count;
  });
}

std::vector<Lookup> LookupHold::lookups() const {
  HoldState& s = holdState();
  std::lock_guard lock(s.mutex);
  return s.recorded;
}

} // namespace zarn::test

extern "C" int stat(const char* path, struct stat* buffer) noexcept {
  static const LookupFunction real = nextLookup("stat");
  holdState().pass(path);
  return real(path, buffer);
}

extern "C" int lstat(const char* path, struct stat* buffer) noexcept {
  static const LookupFunction real = nextLookup("lstat");
  holdState().pass(path);
  return real(path, buffer);
}
