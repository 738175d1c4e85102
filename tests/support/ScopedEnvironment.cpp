/*
 * Each set or unset first records the variable's prior value, or its absence, in saved_; the
 * destructor replays those records newest first, so the environment ends as it was before the
 * first change.
 */
#include "support/ScopedEnvironment.h"

#include <cstdlib>

namespace zarn::test {

ScopedEnvironment::~ScopedEnvironment() {
  // Restore in reverse so that a variable changed twice gets its first saved value back.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

void ScopedEnvironment::remember(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
  remember(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::unset(const std::string& name) {
  remember(name);
  unsetenv(name.c_str());
}

// Goes through set, so PATH is restored like any other variable; with no PATH, the folder stands
// alone.
void ScopedEnvironment::prependPath(const std::string& folder) {
  const char* path = std::getenv("PATH");
  set("PATH", path ? folder + ":" + path : folder);
}

} // namespace zarn::test
