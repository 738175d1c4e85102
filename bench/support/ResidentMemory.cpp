#include "support/ResidentMemory.h"

#include "support/FileReading.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace zarn::bench {
namespace {

/// Mappings of the OpenGL driver stack, whose resident pages are the driver's and not the launcher's: its shared
/// objects, the libraries that only its shader compiler loads, and the shared-memory image it presents through.
constexpr const char* kDriverMappings[] = {"/dri/",   "libLLVM", "libgallium", "libGLX_mesa", "libglapi", "libGL",
                                          "libEGL",  "libdrm",  "libelf",     "libsensors",  "libxshmfence",
                                          "libz3",   "libxml2", "libicu",     "libedit",     "libffi",
                                          "libtinfo", "/SYSV"};

} // namespace

Resident residentMemory(pid_t pid) {
  // Read whole first: a stream would stop at a failed read part-way and give a smaller sum unseen.
  std::istringstream smaps(
      test::readFileIfPresent("/proc/" + std::to_string(pid) + "/smaps").value_or(std::string()));
  Resident resident;
  bool driverMapping = false;
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "Rss:") {
      double kib = 0.0;
      fields >> kib;
      resident.total += kib * 1024.0;
      resident.driver += driverMapping ? kib * 1024.0 : 0.0;
    } else if (first.find('-') != std::string::npos && first.back() != ':') {
      driverMapping = std::any_of(std::begin(kDriverMappings), std::end(kDriverMappings),
                                  [&](const char* mapping) { return line.find(mapping) != std::string::npos; });
    }
  }
  return resident;
}

} // namespace zarn::bench
