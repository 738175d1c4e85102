#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// A folder whose lookups wait, as on a network mount that stops answering, for the program that compiles
// LookupHold.cpp in: its stat() and lstat() take the place of the C library's for every caller, the standard
// library's file-system functions included. Not part of the support library, so that no other program gets it by
// accident.
namespace zarn::test {

/// One lookup of a path under the watched folder, as it began.
struct Lookup {
  std::string path;
  std::chrono::steady_clock::time_point at;
};

/// While it lives, records every lookup (stat, lstat) of `folder` and the paths under it, from any thread; while it
/// holds, those lookups wait until `release`. One at a time in a program.
class LookupHold {
public:
  explicit LookupHold(const std::filesystem::path& folder);
  /// Lets every waiting lookup go and waits until each has left.
  ~LookupHold();
  LookupHold(const LookupHold&) = delete;
  LookupHold& operator=(const LookupHold&) = delete;

  /// Lookups from now on wait, until `release` or for `bound` at most, so that a test that fails never hangs.
  void hold(std::chrono::seconds bound);
  void release();
  /// Whether a lookup waits, or begins to within `bound`.
  bool waitUntilHeld(std::chrono::seconds bound) const;
  /// How many lookups wait now.
  int held() const;
  /// Whether `count` lookups of `path` have begun, or do within `bound`.
  bool waitForLookups(const std::filesystem::path& path, int count, std::chrono::seconds bound) const;
  std::vector<Lookup> lookups() const;
};

} // namespace zarn::test
