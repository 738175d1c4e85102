#pragma once

#include <atomic>
#include <string>

// Unpacking the editor package, a ZIP archive, into the staging folder.
namespace zarn {

enum class ExtractResult {
  Extracted,
  /// The file is not a ZIP archive that can be opened; nothing was written.
  NotReadable,
  /// An entry was refused or could not be written, or a cancel was seen; the staging folder is incomplete.
  Stopped,
};

/// False for names that could leave the target folder: a leading '/' or '\', any ':', or a ".." component
/// (components split at both '/' and '\').
bool isSafeEntryName(const std::string& name);

/// Extracts every entry of the archive into `folder`, each straight to its file and always as a regular file.
/// Folder entries (names ending in '/') are skipped; `cancelRequested` is looked at before each entry.
ExtractResult extractPackage(const std::string& archivePath, const std::string& folder,
                             const std::atomic<bool>& cancelRequested);

} // namespace zarn
