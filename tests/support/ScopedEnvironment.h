#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarn::test {

/// Sets or unsets environment variables for one test and restores the previous values afterwards.
class ScopedEnvironment {
public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);
  /// Puts `folder` first on PATH.
  void prependPath(const std::string& folder);

private:
  void remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace zarn::test
