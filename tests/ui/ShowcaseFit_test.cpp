/*
 * Checks which texture region showcaseFit gives an image shown in a panel. It shows the whole
 * image when the aspects match or when a size is not positive. It crops top and bottom evenly when
 * the image is relatively taller, and crops horizontally otherwise.
 */
#include "ui/ShowcaseFit.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

struct FitCase {
  const char* what;
  float panelWidth;
  float panelHeight;
  float imageWidth;
  float imageHeight;
  TextureRegion expected;
};

class ShowcaseFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ShowcaseFitTest, ChoosesTheVisiblePart) {
  const FitCase& c = GetParam();
  const TextureRegion region = showcaseFit(c.panelWidth, c.panelHeight, c.imageWidth, c.imageHeight);
  EXPECT_NEAR(region.uv0.x, c.expected.uv0.x, 1e-5) << c.what;
  EXPECT_NEAR(region.uv0.y, c.expected.uv0.y, 1e-5) << c.what;
  EXPECT_NEAR(region.uv1.x, c.expected.uv1.x, 1e-5) << c.what;
  EXPECT_NEAR(region.uv1.y, c.expected.uv1.y, 1e-5) << c.what;
}

// A 500 × 1000 panel over a square image shows half its width, placed to end at 0.82: 0.32 to
// 0.82. At 900 wide, a share of 0.9 ending at 0.82 would start below 0, so it runs 0.1 to 1.
INSTANTIATE_TEST_SUITE_P(
    Panels, ShowcaseFitTest,
    ::testing::Values(FitCase{"same aspect shows everything", 700, 740, 1400, 1480, {{0, 0}, {1, 1}}},
                      FitCase{"twice as wide shows up to 82 %", 500, 1000, 1000, 1000, {{0.32f, 0}, {0.82f, 1}}},
                      FitCase{"f = 0.9 shows the right-hand part", 900, 1000, 1000, 1000, {{0.1f, 0}, {1, 1}}},
                      FitCase{"f = 0.82 exactly ends at 82 %", 820, 1000, 1000, 1000, {{0, 0}, {0.82f, 1}}},
                      FitCase{"taller picture is cropped evenly", 1000, 500, 1000, 1000, {{0, 0.25f}, {1, 0.75f}}},
                      FitCase{"empty panel keeps the default", 0, 740, 1000, 1000, {{0, 0}, {1, 1}}},
                      FitCase{"negative picture keeps the default", 700, 740, -5, 1000, {{0, 0}, {1, 1}}}));

} // namespace
} // namespace zarn
