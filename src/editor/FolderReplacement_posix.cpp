/*
 * Puts a staged folder in place of another on POSIX. A missing target is simply renamed into.
 * Otherwise renameat2 with RENAME_EXCHANGE swaps both names in one step, and the previous folder,
 * now under the staging name, is removed. Where that swap fails, the target is moved aside,
 * staging is renamed in, and the move is undone on failure.
 */
#include "editor/FolderReplacement.h"

#include <cstdio>
#include <fcntl.h>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn {

namespace {
constexpr const char* kAsideSuffix = "-previous";
}

bool exchangeFolders(const fs::path& first, const fs::path& second) {
  return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

bool replaceByMovingAside(const fs::path& staging, const fs::path& target, const fs::path& aside) {
  std::error_code ec;
  fs::remove_all(aside, ec);
  fs::rename(target, aside, ec);
  if (ec) return false;
  fs::rename(staging, target, ec);
  if (ec) {
    fs::rename(aside, target, ec);
    return false;
  }
  fs::remove_all(aside, ec);
  return true;
}

bool putFolderInPlace(const fs::path& staging, const fs::path& target) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target, ec))) {
    fs::rename(staging, target, ec);
    return !ec;
  }
  if (exchangeFolders(staging, target)) {
    // The staging name now holds the previous folder.
    fs::remove_all(staging, ec);
    return true;
  }
  return replaceByMovingAside(staging, target, target.string() + kAsideSuffix);
}

} // namespace zarn
