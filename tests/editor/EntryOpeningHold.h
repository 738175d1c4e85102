#pragma once

#include <chrono>
#include <zip.h>

// An extraction held part-way, for the program that compiles EntryOpeningHold.cpp in: its zip_fopen_index takes
// the place of libzip's, so that a test acts while an extraction stands between two entries without relying on
// how long an entry takes to write.
namespace zarn::test {

/// While it lives, opening entry `index` of any archive waits until the hold is destroyed. Destroy it before
/// whatever joins the held thread.
class EntryOpeningHold {
public:
  explicit EntryOpeningHold(zip_uint64_t index);
  ~EntryOpeningHold();
  EntryOpeningHold(const EntryOpeningHold&) = delete;
  EntryOpeningHold& operator=(const EntryOpeningHold&) = delete;

  /// True once an opening waits at the hold, within `timeout`.
  bool waitUntilHeld(std::chrono::milliseconds timeout);
};

} // namespace zarn::test
