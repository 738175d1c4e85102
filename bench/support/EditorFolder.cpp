/*
 * Writes a fake editor folder for packaging benchmarks: `fileCount` files of fresh random bytes,
 * grouped ten to a subfolder, plus a start script named `editor` that only exits with status 0.
 */
#include "support/EditorFolder.h"

#include <openssl/rand.h>

#include <fstream>
#include <string>
#include <vector>

namespace zarn::bench {

bool writeRandomEditorFolder(const std::filesystem::path& folder, std::size_t fileCount, std::size_t fileSize) {
  std::vector<unsigned char> bytes(fileSize);
  for (std::size_t i = 0; i < fileCount; ++i) {
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return false;
    const std::filesystem::path file =
        folder / ("part" + std::to_string(i / 10)) / ("data" + std::to_string(i) + ".bin");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Written last, so it is only created once every data file has been written.
  std::ofstream(folder / "editor") << "#!/bin/sh\nexit 0\n";
  return true;
}

} // namespace zarn::bench
