/*
 * Replaces libzip's zip_fopen_index in the test program, so that opening one chosen entry index
 * blocks until the hold is released. A single global HoldState, guarded by its mutex, links the
 * pieces. The constructor arms the index and the replaced function marks itself waiting and
 * blocks. waitUntilHeld waits for that mark, and the destructor disarms the hold and wakes every
 * blocked opener.
 */
#include "EntryOpeningHold.h"

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <optional>

namespace {

struct HoldState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<zip_uint64_t> heldIndex;
  bool waiting = false;
};
HoldState hold;

using OpenFunction = zip_file_t* (*)(zip_t*, zip_uint64_t, zip_flags_t);

} // namespace

namespace zarn::test {

EntryOpeningHold::EntryOpeningHold(zip_uint64_t index) {
  const std::lock_guard lock(hold.mutex);
  hold.heldIndex = index;
  hold.waiting = false;
}

EntryOpeningHold::~EntryOpeningHold() {
  {
    const std::lock_guard lock(hold.mutex);
    hold.heldIndex.reset();
  }
  hold.changed.notify_all();
}

bool EntryOpeningHold::waitUntilHeld(std::chrono::milliseconds timeout) {
  std::unique_lock lock(hold.mutex);
  return hold.changed.wait_for(lock, timeout, [] { return hold.waiting; });
}

} // namespace zarn::test

extern "C" zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  // The next definition in the search order: libzip's.
  static const auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "zip_fopen_index"));
  {
    std::unique_lock lock(hold.mutex);
    if (hold.heldIndex == index) {
      hold.waiting = true;
      hold.changed.notify_all();
      // Wakes when the destructor clears heldIndex or a new hold arms another index. The lock is
      // then dropped before the real call runs.
      hold.changed.wait(lock, [index] { return hold.heldIndex != index; });
    }
  }
  return next(archive, index, flags);
}
