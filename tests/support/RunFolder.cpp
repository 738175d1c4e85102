/*
 * Makes the run's own folder under the system temporary folder and points TMPDIR at it, so that
 * what the run starts and creates lands below it.
 */
#include "support/RunFolder.h"

#include "support/ProcessTree.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn::test {

fs::path enterRunFolder() {
  std::error_code ec;
  const fs::path parent = fs::temp_directory_path(ec);
  if (ec) return {};
  std::string pattern = (parent / "zarn-run-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  // The made folder is removed again, so that an empty result leaves no folder behind.
  if (::setenv("TMPDIR", pattern.c_str(), 1) != 0) {
    fs::remove(pattern, ec);
    return {};
  }
  return pattern;
}

void abandonRun(const fs::path& runFolder) {
  // The processes first: they may still be writing into the folder.
  endDescendants(runFolder);
  if (!runFolder.empty()) removeFolder(runFolder);
}

} // namespace zarn::test
