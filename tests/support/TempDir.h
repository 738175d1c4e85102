#pragma once

#include <filesystem>
#include <string>

namespace zarn::test {

/// A fresh folder under the system temp folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

/// Removes `folder` with everything in it, read-only folders within included; errors are ignored.
void removeFolder(const std::filesystem::path& folder);

/// Writes `content` as the whole file, creating missing parent folders.
void writeFile(const std::filesystem::path& path, const std::string& content);

/// The whole file as bytes; "" when it cannot be opened or read to its end (see readFileIfPresent).
std::string readFile(const std::filesystem::path& path);

} // namespace zarn::test
