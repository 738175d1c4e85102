#pragma once

#include <filesystem>
#include <string>

namespace zarn::test {

/// A fresh folder under the system temp folder, removed with everything in it when the object goes, or by
/// removeLiveTempDirs.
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

/// Removes the folder of every TempDir still alive, for a program about to end without their destructors (a case
/// that hangs, or that ends the program).
void removeLiveTempDirs();

/// Writes `content` as the whole file, creating missing parent folders.
void writeFile(const std::filesystem::path& path, const std::string& content);

/// The whole file as bytes; "" when it cannot be opened or read to its end (see readFileIfPresent).
std::string readFile(const std::filesystem::path& path);

} // namespace zarn::test
