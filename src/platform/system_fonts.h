#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The fonts installed on the system: which one draws a character, and their bytes without reading them whole.
namespace zarn {

/// One face of an installed font file (a collection holds several, told apart by `index`).
struct SystemFontFace {
  std::string path;
  int index = 0;
};

/// The installed scalable font that the system prefers for `codepoint` in a sans-serif text; none when no installed
/// font has a glyph for it.
std::optional<SystemFontFace> findSystemFontFor(char32_t codepoint);

/// A font file mapped read-only into memory: only the parts that are read become resident, which matters for the
/// large collections that hold whole scripts.
class MappedFontFile {
public:
  MappedFontFile() = default;
  ~MappedFontFile();
  MappedFontFile(MappedFontFile&& other) noexcept;
  MappedFontFile& operator=(MappedFontFile&& other) noexcept;
  MappedFontFile(const MappedFontFile&) = delete;
  MappedFontFile& operator=(const MappedFontFile&) = delete;

  /// Maps `path`; an empty mapping when the file cannot be opened, is empty or cannot be mapped.
  static MappedFontFile open(const std::string& path);

  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

} // namespace zarn
