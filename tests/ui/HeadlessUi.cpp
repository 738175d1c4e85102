/*
 * Runs Dear ImGui frames without a window or GPU. It creates a context, wires the theme's
 * UiIntegration to callbacks that hand out counted texture ids, and feeds the mouse state set by
 * the test. It then renders frames in the host's order so that tests can inspect the draw data of
 * the last frame.
 */
#include "HeadlessUi.h"

#include "ui/host/UiTheme.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zarn::test {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr const char* kFont = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf";
// The atlas gets id 1, while created textures count up from 100, so the two never collide.
constexpr std::uintptr_t kFontTexture = 1;

} // namespace

std::string testFontPath() {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into "" instead of throwing.
  return std::filesystem::is_regular_file(kFont, ec) ? kFont : "";
}

std::vector<ImWchar> codepointsOf(const char* text) {
  std::vector<ImWchar> codepoints;
  for (const char* cursor = text; *cursor;) {
    unsigned int codepoint = 0;
    // Advances by the byte count of each decoded character; the null end pointer makes decoding
    // stop at the string's terminator.
    cursor += ImTextCharFromUtf8(&codepoint, cursor, nullptr);
    if (codepoint != ' ') {
      codepoints.push_back(static_cast<ImWchar>(codepoint));
    }
  }
  return codepoints;
}

HeadlessUi::HeadlessUi(ImVec2 displaySize, float scale, int maxTextureSize) : scale_(scale) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No ini file is read or written, so no state carries over between tests.
  io.IniFilename = nullptr;
  io.DisplaySize = displaySize;
  io.DeltaTime = kFrameSeconds;
  integration.context = context_;
  integration.fontPath = testFontPath();
  integration.initialScale = scale;
  integration.maxTextureSize = maxTextureSize;
  integration.uploadFontAtlas = [] {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // This builds the atlas pixels if needed but uploads nothing; only the texture id matters
    // here.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(kFontTexture));
  };
  // Pixel data is ignored: each call returns the next id and records it, so tests can count the
  // live textures.
  integration.createTexture = [this](const unsigned char*, int, int) {
    const auto id = reinterpret_cast<ImTextureID>(nextTexture_++);
    liveTextures.push_back(id);
    return id;
  };
  integration.releaseTexture = [this](ImTextureID id) {
    liveTextures.erase(std::remove(liveTextures.begin(), liveTextures.end(), id), liveTextures.end());
  };
  // Called last, once every callback it may use has been set.
  uiThemeInitialize(&integration);
}

HeadlessUi::~HeadlessUi() { ImGui::DestroyContext(context_); }

void HeadlessUi::setMouse(ImVec2 at, bool down) {
  mouse_ = at;
  mouseDown_ = down;
}

void HeadlessUi::frame(const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = kFrameSeconds;
  io.MousePos = mouse_;
  io.MouseDown[0] = mouseDown_;
  // Both are cleared here so that, after the frame, they show only what this frame requested.
  integration.animationRequested = false;
  integration.frameRequested = false;
  if (integration.beforeNewFrame) {
    integration.beforeNewFrame();
  }
  ImGui::NewFrame();
  // Scale, tick and style come after NewFrame and before draw, in the same order the host uses.
  uiThemeSetScale(scale_);
  uiThemeTick(kFrameSeconds);
  uiThemeApplyStyle();
  draw();
  ImGui::Render();
  if (integration.afterRender) {
    integration.afterRender();
  }
}

void HeadlessUi::windowFrame(const std::function<void()>& draw) {
  frame([&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##HeadlessTest", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
  });
}

// The mouse hovers in the first frame, presses in the second and releases in the third, so an item
// sees all three states and a button reports its click on release.
void HeadlessUi::click(ImVec2 at, const std::function<void()>& draw) {
  setMouse(at, false);
  frame(draw);
  setMouse(at, true);
  frame(draw);
  setMouse(at, false);
  frame(draw);
}

std::optional<ImRect> HeadlessUi::boundsOfColour(ImU32 colour) const {
  const ImDrawData* data = ImGui::GetDrawData();
  std::optional<ImRect> bounds;
  // A null data pointer, before any frame has rendered, yields no bounds.
  for (int i = 0; data && i < data->CmdListsCount; ++i) {
    for (const ImDrawVert& vertex : data->CmdLists[i]->VtxBuffer) {
      if (vertex.col != colour) {
        continue;
      }
      if (!bounds) {
        bounds = ImRect(vertex.pos, vertex.pos);
      }
      bounds->Add(vertex.pos);
    }
  }
  return bounds;
}

bool HeadlessUi::drewTexture(ImTextureID texture) const {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data && i < data->CmdListsCount; ++i) {
    for (const ImDrawCmd& command : data->CmdLists[i]->CmdBuffer) {
      // Commands with no elements draw nothing, so they do not count.
      if (command.TextureId == texture && command.ElemCount > 0) {
        return true;
      }
    }
  }
  return false;
}

} // namespace zarn::test
