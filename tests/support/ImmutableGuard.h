#pragma once

#include <filesystem>

namespace zarn::test {

/// Sets FS_IMMUTABLE_FL on a path so that it cannot be renamed, removed or (for a folder) added to, not even by
/// root, and clears it again on destruction.
class ImmutableGuard {
public:
  explicit ImmutableGuard(std::filesystem::path path);
  ~ImmutableGuard();
  ImmutableGuard(const ImmutableGuard&) = delete;
  ImmutableGuard& operator=(const ImmutableGuard&) = delete;
  /// False where the file system or the privileges do not allow the flag.
  bool active() const { return active_; }

private:
  std::filesystem::path path_;
  bool active_ = false;
};

} // namespace zarn::test
