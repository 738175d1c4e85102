#include "platform/shell.h"

#include "platform/process.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zarn {

namespace {
// The desktop's "open" handler: it picks the browser for an address and the file manager for a folder.
constexpr const char* kOpenProgram = "xdg-open";
} // namespace

void shellOpen(const std::string& file, const std::string& parameters) {
  // xdg-open takes any argument beginning with "-" for an option and knows no "--".
  std::vector<std::string> argv{kOpenProgram, asOperand(file)};
  if (!parameters.empty()) argv.push_back(parameters);
  // Nothing waits on the desktop: whether it managed to open the item is not reported.
  startDetachedProcess(argv, {});
}

void openUrl(const std::string& address) {
  if (address.empty()) return;
  shellOpen(address, {});
}

void openFolder(const std::string& folder) {
  if (folder.empty()) return;
  // A folder that cannot be created is still handed on; the file manager then says what is wrong.
  std::error_code ignored;
  fs::create_directories(fs::path(folder), ignored);
  shellOpen(folder, {});
}

} // namespace zarn
