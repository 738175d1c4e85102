#pragma once

#include <filesystem>

// Replacing a whole folder without ever leaving the user without the previous one.
namespace zarn {

/// Puts `staging` in the place and under the name of `target`. The previous `target` is removed only after the
/// new folder is in place; when this returns false, `target` is as it was and `staging` still exists if it did.
bool putFolderInPlace(const std::filesystem::path& staging, const std::filesystem::path& target);

/// Swaps two existing paths in one atomic step; false when the file system cannot or the call fails.
bool exchangeFolders(const std::filesystem::path& first, const std::filesystem::path& second);

/// The fallback where no atomic swap exists: `target` moves to `aside`, `staging` moves in, and `target` moves
/// back when that fails. `aside` is cleared first and removed after success.
bool replaceByMovingAside(const std::filesystem::path& staging, const std::filesystem::path& target,
                          const std::filesystem::path& aside);

} // namespace zarn
