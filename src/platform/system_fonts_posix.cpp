/*
 * Finds which installed font draws a character, through fontconfig, and maps font files read-only
 * into memory. findSystemFontFor starts fontconfig once, through a function-local static that runs
 * FcFini at exit. It then builds a pattern that asks for a scalable sans-serif face holding the
 * codepoint, lets the configuration rules and the defaults fill that pattern in, and keeps the
 * best match only when it really has the glyph. MappedFontFile owns a single mmap region and hands
 * it on only by move; whichever object holds it last unmaps it.
 */
#include "platform/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zarn {
namespace {

/// Fontconfig, loaded on the first question: reading its caches takes a moment that a launcher showing only
/// Latin text never needs to spend. Everything it keeps is released at exit.
class FontConfiguration {
public:
  FontConfiguration() : ready_(FcInit() == FcTrue) {}
  ~FontConfiguration() {
    if (ready_) {
      FcFini();
    }
  }
  FontConfiguration(const FontConfiguration&) = delete;
  FontConfiguration& operator=(const FontConfiguration&) = delete;

  bool ready() const { return ready_; }

private:
  bool ready_;
};

bool fontConfigurationReady() {
  // The language runs this initialisation once, even when several threads call at the same time,
  // and destroys the object at exit.
  static const FontConfiguration configuration;
  return configuration.ready();
}

// False when the font carries no charset at all. The charset pointer belongs to the pattern and is
// not freed here.
bool hasCharacter(FcPattern* font, char32_t codepoint) {
  FcCharSet* characters = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch &&
         FcCharSetHasChar(characters, codepoint) == FcTrue;
}

} // namespace

std::optional<SystemFontFace> findSystemFontFor(char32_t codepoint) {
  if (!fontConfigurationReady()) {
    return std::nullopt;
  }
  // The current configuration, which FcInit loaded.
  FcConfig* const config = nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, codepoint);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The pattern keeps its own copy of the set, so freeing the set here leaves the pattern whole.
  FcCharSetDestroy(wanted);
  // Configuration rules come first and defaults second, the order fontconfig needs before it
  // matches.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) {
    return std::nullopt;
  }
  // The best match is only the closest font; it may still lack the character.
  std::optional<SystemFontFace> face;
  FcChar8* file = nullptr;
  int index = 0;
  // `file` points into `match`, so the path is copied into the std::string before `match` is
  // destroyed. `index` stays 0 when the face gives none.
  if (hasCharacter(match, codepoint) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    face = SystemFontFace{reinterpret_cast<const char*>(file), index};
  }
  FcPatternDestroy(match);
  return face;
}

MappedFontFile::~MappedFontFile() {
  if (data_) {
    munmap(data_, size_);
  }
}

MappedFontFile::MappedFontFile(MappedFontFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFontFile& MappedFontFile::operator=(MappedFontFile&& other) noexcept {
  // Without this check a self-move would unmap the region and then keep the dangling pointer.
  if (this != &other) {
    if (data_) {
      munmap(data_, size_);
    }
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFontFile MappedFontFile::open(const std::string& path) {
  MappedFontFile mapped;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return mapped;
  }
  struct stat status {};
  // A zero-length mmap fails, and a file that is not regular, such as a pipe, has no size to map;
  // both give the empty mapping.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const auto size = static_cast<std::size_t>(status.st_size);
    void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (address != MAP_FAILED) {
      mapped.data_ = static_cast<unsigned char*>(address);
      mapped.size_ = size;
    }
  }
  ::close(fd);
  return mapped;
}

} // namespace zarn
