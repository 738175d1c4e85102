#pragma once

#include <string>
#include <string_view>

// Writing a whole file so that it is complete on disk before anyone moves it into place.
namespace zarn {

enum class FileWriteResult {
  Written,
  /// The file could not be created or truncated; nothing was written.
  NotOpened,
  /// The file was opened, but writing, flushing to disk or closing it failed: its content is incomplete.
  NotWritten,
};

/// Creates or truncates `path`, writes `bytes` as its whole content and forces them to disk before closing.
FileWriteResult writeWholeFileToDisk(const std::string& path, std::string_view bytes);

} // namespace zarn
