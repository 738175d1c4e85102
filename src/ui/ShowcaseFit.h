#pragma once

#include <imgui.h>

namespace zarn {

/// The part of the welcome picture that fills its panel, as texture coordinates.
struct TextureRegion {
  ImVec2 uv0{0.0f, 0.0f};
  ImVec2 uv1{1.0f, 1.0f};
};

/// A panel relatively wider than the picture shows its full width, cropped evenly at top and bottom. A narrower
/// one shows the full height and the part of the width that ends at 82 % of the picture (or its right-hand part
/// when that would not fit). Any size of 0 or less gives the whole picture.
TextureRegion showcaseFit(float panelWidth, float panelHeight, float imageWidth, float imageHeight);

} // namespace zarn
