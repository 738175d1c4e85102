#include "platform/file_writing.h"

#include <cstdio>
#include <unistd.h>

namespace zarn {

FileWriteResult writeWholeFileToDisk(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return FileWriteResult::NotOpened;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  // A file that is renamed over another must already be on disk, or a crash can leave an empty one behind.
  ok = ok && ::fsync(fileno(file)) == 0;
  ok = std::fclose(file) == 0 && ok;
  return ok ? FileWriteResult::Written : FileWriteResult::NotWritten;
}

} // namespace zarn
