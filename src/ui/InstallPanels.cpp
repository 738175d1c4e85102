/*
 * Drawing helpers shared by the install card and the download rows: themed single-line text, the
 * rounded outlined panel, and a progress bar with a size caption. Each helper draws straight onto
 * the given draw list and adds no ImGui item, so it neither moves the cursor nor takes input.
 */
#include "ui/InstallPanels.h"

#include "platform/formatting.h"
#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"


namespace zarn {
namespace {

constexpr ImU32 kPanelFill = 0xFF222020;
constexpr ImU32 kPanelOutline = 0xFF302E2E;
constexpr float kPanelRadius = 6.0f;
constexpr ImU32 kProgressTextColour = 0xFFA0A0A0;
constexpr float kProgressFontSize = 12.0f;
constexpr const char* kUnknownSize = "unknown";

std::string sizeText(std::uint64_t bytes) { return formatByteSize(static_cast<std::int64_t>(bytes)); }

std::string progressText(std::uint64_t downloaded, std::uint64_t total) {
  // With a total of 0 the caption ends in "unknown", for example "<received> / unknown".
  return sizeText(downloaded) + " / " + (total > 0 ? sizeText(total) : kUnknownSize);
}

} // namespace

void drawPanelText(ImDrawList* drawList, float fontSize, ImVec2 at, ImU32 colour, std::string_view text) {
  ImFont* font = uiThemeFont(fontSize);
  // The returned font's own FontSize is used, so the text is drawn at the size that font was made
  // for.
  drawList->AddText(font, font->FontSize, at, colour, text.data(), text.data() + text.size());
}

void drawInstallPanel(ImDrawList* drawList, const ImRect& rect) {
  drawList->AddRectFilled(rect.Min, rect.Max, kPanelFill, uiThemePx(kPanelRadius));
  // The one-pixel outline uses the fill's radius, so their corners line up.
  drawList->AddRect(rect.Min, rect.Max, kPanelOutline, uiThemePx(kPanelRadius), ImDrawFlags_RoundCornersAll, 1.0f);
}

void drawDownloadProgress(ImDrawList* drawList, const ImRect& bar, ImVec2 textAt, std::uint64_t downloaded,
                          std::uint64_t total) {
  // Computed in double, then narrowed: 25 of 100 bytes gives 0.25, and a total of 0 gives 0 with
  // no division.
  const float fraction = total > 0 ? static_cast<float>(static_cast<double>(downloaded) / static_cast<double>(total))
                                   : 0.0f;
  drawProgressBar(drawList, bar.Min, bar.Max, fraction);
  drawPanelText(drawList, kProgressFontSize, textAt, kProgressTextColour, progressText(downloaded, total));
}

} // namespace zarn
