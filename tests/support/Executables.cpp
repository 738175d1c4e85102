/*
 * Writes executable shell scripts and polls for a file to appear, for tests that run scripts and
 * wait on what they leave.
 */
#include "support/Executables.h"

#include "support/TempDir.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace zarn::test {

void writeScript(const fs::path& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

bool waitForFile(const fs::path& path, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::error_code ec;
  // With the error_code overload a failed lookup counts as absent instead of throwing, so polling
  // goes on until the deadline.
  while (!fs::exists(path, ec)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

} // namespace zarn::test
