// Paints the welcome screen's picture, an aurora over still water behind a ridge, and writes it as a PNG.
// Usage: zarn-showcase-art OUTPUT.png
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
/// Where the shore meets the water, as a share of the height.
constexpr float kShoreLine = 0.84f;

struct Colour {
  float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour add(Colour a, Colour b, float weight) { return {a.r + b.r * weight, a.g + b.g * weight, a.b + b.b * weight}; }

float hash(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

/// Brightness of one aurora curtain at a point: a wavy base line with rays rising from it.
float curtain(float x, float y, float base, float sway, float phase, float height) {
  const float line = base + sway * std::sin(x * 0.0042f + phase) + 0.35f * sway * std::sin(x * 0.013f + 2.0f * phase);
  const float above = (line - y) / height;
  if (above < -0.08f || above > 1.0f) {
    return 0.0f;
  }
  const float edge = above < 0.0f ? std::exp(above * 40.0f) : std::exp(-above * 2.6f);
  const float rays = 0.55f + 0.45f * std::sin(x * 0.045f + 3.0f * std::sin(x * 0.007f + phase));
  // Brightest to the right of centre, where the panel keeps the picture in view.
  const float focus = std::exp(-std::pow((x / kWidth - 0.66f) / 0.28f, 2.0f));
  return edge * rays * (0.25f + 0.75f * focus);
}

Colour sky(float x, float y) {
  const Colour top{0.02f, 0.03f, 0.08f};
  const Colour horizon{0.05f, 0.10f, 0.18f};
  Colour colour = mix(top, horizon, std::pow(y / (kHeight * kShoreLine), 1.6f));
  const float star = hash(static_cast<int>(x), static_cast<int>(y));
  if (star > 0.9985f) {
    colour = add(colour, {0.9f, 0.92f, 1.0f}, (star - 0.9985f) / 0.0015f * 0.8f);
  }
  const float green = curtain(x, y, kHeight * 0.52f, kHeight * 0.07f, 0.0f, kHeight * 0.38f);
  const float violet = curtain(x + 140.0f, y, kHeight * 0.40f, kHeight * 0.05f, 1.7f, kHeight * 0.30f);
  const float height = std::clamp(1.0f - y / (kHeight * 0.6f), 0.0f, 1.0f);
  colour = add(colour, mix(Colour{0.20f, 0.95f, 0.60f}, Colour{0.45f, 0.35f, 1.0f}, height), green * 0.9f);
  colour = add(colour, {0.55f, 0.30f, 0.95f}, violet * 0.45f);
  return colour;
}

float ridge(float x) {
  return kHeight * (0.74f + 0.045f * std::sin(x * 0.0061f + 0.4f) + 0.025f * std::sin(x * 0.019f + 2.1f) +
                    0.008f * std::sin(x * 0.071f));
}

Colour pixel(int px, int py) {
  const auto x = static_cast<float>(px);
  const auto y = static_cast<float>(py);
  const float shore = kHeight * kShoreLine;
  if (y >= shore) {
    // Still water mirrors the sky above the shore, darker and broken by faint ripples.
    const float ripple = 3.0f * std::sin(y * 0.9f + std::sin(x * 0.02f) * 2.0f);
    const float mirrored = std::max(0.0f, 2.0f * shore - y);
    const Colour reflected =
        mirrored < ridge(x + ripple) ? sky(x + ripple, mirrored) : Colour{0.015f, 0.02f, 0.035f};
    return mix(reflected, Colour{0.01f, 0.015f, 0.03f}, 0.55f);
  }
  if (y >= ridge(x)) {
    return {0.015f, 0.02f, 0.035f};
  }
  return sky(x, y);
}

unsigned char toByte(float value) {
  return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zarn-showcase-art OUTPUT.png\n", stderr);
    return 2;
  }
  std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Colour colour = pixel(x, y);
      unsigned char* out = &rgb[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3];
      out[0] = toByte(colour.r);
      out[1] = toByte(colour.g);
      out[2] = toByte(colour.b);
    }
  }
  if (!stbi_write_png(argv[1], kWidth, kHeight, 3, rgb.data(), kWidth * 3)) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
