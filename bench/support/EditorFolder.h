#pragma once

#include <cstddef>
#include <filesystem>

namespace zarn::bench {

/// Fills `folder` with an editor to package: a start script and `fileCount` files of `fileSize` random bytes (which
/// no compression shrinks), ten to a subfolder. False when the random generator failed.
bool writeRandomEditorFolder(const std::filesystem::path& folder, std::size_t fileCount, std::size_t fileSize);

} // namespace zarn::bench
