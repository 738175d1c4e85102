/*
 * Tests the welcome screen's background picture, read from background.png in the launcher folder
 * once the launcher is made. A valid PNG becomes one texture of the picture's size, drawn and kept
 * across frames. Destroying the launcher while the headless UI lives releases that texture. A
 * missing path, a folder, an empty file or text that is no PNG leaves showcaseLoadTried set and no
 * texture.
 */
#include "LauncherFixture.h"

#include "support/TempDir.h"

#include <stb_image_write.h>

#include <vector>

namespace zarn::test {
namespace {

using ShowcaseImageTest = LauncherFixture;

void writePng(const std::filesystem::path& path, int width, int height) {
  // Every byte is 0x80, four channels per pixel, so each row is width × 4 bytes, the stride passed
  // to stbi_write_png.
  const std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0x80);
  ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4));
}

TEST_F(ShowcaseImageTest, PictureIsLoadedOnceAndDrawnOnTheWelcomeScreen) {
  writeConfiguration(true);
  writePng(launcherFolder() / "background.png", 8, 4);
  LauncherApp& launcher = makeApp();
  frame();
  ASSERT_TRUE(launcher.showcaseTexture);
  EXPECT_EQ(launcher.showcaseTexture->width, 8);
  EXPECT_EQ(launcher.showcaseTexture->height, 4);
  EXPECT_TRUE(ui->drewTexture(launcher.showcaseTexture->id));
  frame();
  // liveTextures holds textures created and not yet released, so a count still at one after a
  // second frame means no reload.
  EXPECT_EQ(ui->liveTextures.size(), 1u) << "never loaded a second time";
}

TEST_F(ShowcaseImageTest, TextureIsReleasedWhileTheContextLives) {
  writeConfiguration(true);
  writePng(launcherFolder() / "background.png", 8, 4);
  makeApp();
  frame();
  ASSERT_EQ(ui->liveTextures.size(), 1u);
  // Resetting only the app leaves ui alive, so the release is checked while the UI can still take
  // it.
  app.reset();
  EXPECT_TRUE(ui->liveTextures.empty());
}

struct BadPicture {
  const char* name;
  void (*make)(const std::filesystem::path& path);
};

class ShowcaseBadPictureTest : public LauncherFixture, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(ShowcaseBadPictureTest, GivesNoPictureAndNoSecondTry) {
  writeConfiguration(true);
  GetParam().make(launcherFolder() / "background.png");
  LauncherApp& launcher = makeApp();
  frame();
  EXPECT_TRUE(launcher.showcaseLoadTried);
  EXPECT_FALSE(launcher.showcaseTexture);
  EXPECT_TRUE(ui->liveTextures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShowcaseBadPictureTest,
    ::testing::Values(BadPicture{"missing", [](const std::filesystem::path&) {}},
                      BadPicture{"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
                      BadPicture{"empty", [](const std::filesystem::path& p) { writeFile(p, ""); }},
                      BadPicture{"not_a_picture", [](const std::filesystem::path& p) { writeFile(p, "PNG? no."); }}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace zarn::test
