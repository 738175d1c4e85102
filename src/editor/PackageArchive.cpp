/*
 * Unpacks a ZIP archive into a folder with libzip. extractPackage opens it read-only with
 * consistency checks and walks the entries in index order. For each entry it stops at an unsafe
 * name, creates the file's parent folders and passes the entry to extractEntry. extractEntry
 * streams it through one shared 64 KiB buffer into a file opened without following links. File
 * modes come from the Unix attributes the archive recorded, and zip_discard frees the read-only
 * archive without writing anything.
 */
#include "editor/PackageArchive.h"

#include "editor/FileDescriptor.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <zip.h>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr std::size_t kCopyBufferSize = 65536;
/// The end-of-central-directory record alone; libzip would take anything shorter, even an empty file, for an
/// empty archive.
constexpr std::uintmax_t kSmallestArchive = 22;
constexpr mode_t kDefaultFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

/// The entry's Unix permission bits when the archive recorded them for a regular file; the umask applies.
/// Any other kind of entry, a symbolic link included, is written as an ordinary file.
mode_t entryFileMode(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
      system != ZIP_OPSYS_UNIX) {
    return kDefaultFileMode;
  }
  // Unix archivers keep st_mode in the high 16 bits: attributes 0x81ED0000 shift to 0100755, a
  // regular file with permissions 0755.
  const auto unixMode = static_cast<mode_t>(attributes >> 16);
  const mode_t permissions = unixMode & kPermissionBits;
  // A regular file recorded with no permission bits also gets 0666.
  if (!S_ISREG(unixMode) || permissions == 0) return kDefaultFileMode;
  return permissions;
}

bool extractEntry(zip_t* archive, zip_uint64_t index, const fs::path& target, unsigned char* buffer) {
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return false;
  // O_NOFOLLOW: whatever lies at the target, the entry never writes through a link.
  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            entryFileMode(archive, index)));
  if (!out.isOpen()) return false;
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer, kCopyBufferSize);
    // zip_fread returns -1 on a read or decompression error and 0 at the end of the entry.
    if (got < 0) return false;
    if (got == 0) break;
    if (!writeFully(out.fd(), buffer, static_cast<std::size_t>(got))) return false;
  }
  // The close result decides, so a write error reported only when closing still fails the entry.
  return out.close();
}

} // namespace

bool isSafeEntryName(const std::string& name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return false;
  if (name.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  // Running while start <= size also visits the part after a trailing separator. Each part must
  // not equal ".." exactly, so "a/../b" and "..\x" fail while "a..b" and "..." pass.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

ExtractResult extractPackage(const std::string& archivePath, const std::string& folder,
                             const std::atomic<bool>& cancelRequested) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(archivePath, ec);
  if (ec || size < kSmallestArchive) return ExtractResult::NotReadable;
  int openError = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
  if (!archive) return ExtractResult::NotReadable;

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kCopyBufferSize);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // Checked before each entry, so after a cancel at most the entry in progress is finished.
    if (cancelRequested.load()) return ExtractResult::Stopped;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
      return ExtractResult::Stopped;
    }
    std::string name = stat.name;
    // Folder entries make no file; their folders appear through create_directories for the files
    // inside them.
    if (name.empty() || name.back() == '/') continue;
    if (!isSafeEntryName(name)) return ExtractResult::Stopped;
    // Archives made on Windows may separate folders with '\'.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path target = fs::path(folder) / name;
    std::error_code ignored;
    // An error here makes the open in extractEntry fail, which stops the run.
    fs::create_directories(target.parent_path(), ignored);
    if (!extractEntry(archive.get(), index, target, buffer.get())) return ExtractResult::Stopped;
  }
  return ExtractResult::Extracted;
}

} // namespace zarn
