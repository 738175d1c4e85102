/*
 * Loads the optional welcome picture: reads background.png from the launcher folder, decodes it to
 * four-channel pixels with stb_image, hands them to the theme to become a texture, and keeps that
 * texture with its size in showcaseTexture. Any failure along the way returns quietly and leaves
 * showcaseTexture unset.
 */
#include "ui/LauncherApp.h"
#include "ui/host/UiTheme.h"

#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

namespace zarn {
namespace {

constexpr const char* kShowcaseFileName = "background.png";
constexpr int kRgbaChannels = 4;

/// The whole file; empty when it cannot be opened or read or holds nothing.
std::vector<unsigned char> readWholeFile(const std::filesystem::path& path) {
  // Opening at the end puts the read position at the file's size, so tellg gives the byte count
  // before rewinding.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    return {};
  }
  const std::streamoff size = file.tellg();
  // The cap keeps the size within int, the length type stbi_load_from_memory takes when it is
  // called with this buffer.
  if (size <= 0 || size > std::numeric_limits<int>::max()) {
    return {};
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
    return {};
  }
  return bytes;
}

} // namespace

void LauncherApp::loadShowcaseImage() {
  if (launcherFolder.empty()) {
    return;
  }
  const std::filesystem::path candidate = std::filesystem::path(launcherFolder) / kShowcaseFileName;
  std::error_code ec;
  if (!std::filesystem::exists(candidate, ec) || ec) {
    return;
  }
  const std::vector<unsigned char> bytes = readWholeFile(candidate);
  if (bytes.empty()) {
    return;
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  // The last argument asks for four channels whatever the file holds; `channels` receives the
  // file's own count and is not used afterwards.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels,
                                          kRgbaChannels);
  if (!pixels) {
    return;
  }
  // A zero width or height skips the texture call, leaves the ID empty and ends the load below.
  const ImTextureID id = width > 0 && height > 0 ? uiThemeCreateTexture(pixels, width, height) : ImTextureID{};
  // The pixels are freed once the texture call has returned, before the ID is checked, so both the
  // success and the failure paths release them.
  stbi_image_free(pixels);
  if (!id) {
    return;
  }
  showcaseTexture = std::make_unique<ShowcaseTexture>(ShowcaseTexture{id, width, height});
}

} // namespace zarn
