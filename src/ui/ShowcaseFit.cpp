#include "ui/ShowcaseFit.h"

#include <algorithm>

namespace zarn {

TextureRegion showcaseFit(float panelWidth, float panelHeight, float imageWidth, float imageHeight) {
  // The picture's subject sits left of its right edge; a narrow panel keeps it in view.
  constexpr float kFocusEdge = 0.82f;
  TextureRegion region;
  if (panelWidth <= 0.0f || panelHeight <= 0.0f || imageWidth <= 0.0f || imageHeight <= 0.0f) {
    return region;
  }
  const float panelAspect = panelWidth / panelHeight;
  const float imageAspect = imageWidth / imageHeight;
  if (panelAspect > imageAspect) {
    region.uv0.y = (1.0f - imageAspect / panelAspect) * 0.5f;
    region.uv1.y = 1.0f - region.uv0.y;
    return region;
  }
  const float visible = panelAspect / imageAspect;
  const float right = visible <= kFocusEdge ? kFocusEdge : 1.0f;
  region.uv0.x = std::max(right - visible, 0.0f);
  region.uv1.x = region.uv0.x + visible;
  return region;
}

} // namespace zarn
