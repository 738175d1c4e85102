// Stands in for the ZARN Editor in the demo: the launcher installs it from the demo's update server and starts it
// on a project. It says on standard output which project it was started on, appends that path as one line to the
// file that ZARN_STAND_IN_EDITOR_RECORD names (when set), and ends at once, so that it never outlives the demo.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kRecordVariable = "ZARN_STAND_IN_EDITOR_RECORD";

/// One write with O_APPEND, so that starts close together never mix their lines.
bool appendLine(const char* file, const std::string& line) {
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "stand-in editor: expected one project path, got %d arguments\n", argc - 1);
    return 2;
  }
  std::printf("[ZARN Editor stand-in] started on the project %s\n", argv[1]);
  std::fflush(stdout);
  const char* record = std::getenv(kRecordVariable);
  if (record && *record && !appendLine(record, argv[1])) {
    std::fprintf(stderr, "stand-in editor: cannot append to %s\n", record);
    return 1;
  }
  return 0;
}
