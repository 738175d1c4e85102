/*
 * Creates unique test folders with mkdtemp and keeps every live one in a mutex-guarded set, so
 * that removeLiveTempDirs can delete those whose destructors will never run; each removal first
 * makes subfolders writable. Also writes and reads whole files.
 */
#include "support/TempDir.h"

#include "support/FileReading.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn::test {

namespace {

struct LiveFolders {
  std::mutex mutex;
  std::set<fs::path> folders;
};

// Never destroyed: a TempDir of static storage may go after it.
LiveFolders& liveFolders() {
  static LiveFolders* const folders = new LiveFolders;
  return *folders;
}

void removeFolder(const fs::path& folder) {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable so that the removal succeeds.
  for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Symlinked folders are skipped, so that permissions outside the tree are not changed.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(folder, ignored);
}

} // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "zarn-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  const std::lock_guard lock(liveFolders().mutex);
  liveFolders().folders.insert(path_);
}

TempDir::~TempDir() {
  {
    const std::lock_guard lock(liveFolders().mutex);
    // Erased under the lock before the removal, so that a removeLiveTempDirs running meanwhile no
    // longer lists this folder.
    liveFolders().folders.erase(path_);
  }
  removeFolder(path_);
}

void removeLiveTempDirs() {
  const std::lock_guard lock(liveFolders().mutex);
  // The lock is held through every removal, so that a TempDir destructor on another thread waits
  // rather than editing the set mid-loop.
  for (const fs::path& folder : liveFolders().folders) removeFolder(folder);
  liveFolders().folders.clear();
}

void writeFile(const fs::path& path, const std::string& content) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open and a short write both leave the stream failed, so either one throws.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
  return readFileIfPresent(path).value_or(std::string());
}

} // namespace zarn::test
