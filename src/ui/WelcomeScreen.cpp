/*
 * Draws the sign-in welcome page into the current window. A left card, 40 % of the window's width,
 * holds the title, the subtitle and either a Sign in button or, while sign-in is under way, a
 * spinner with a waiting note and a Cancel button; a Support link sits near its bottom. The
 * welcome picture fills the right side when it has loaded. The first call makes the one load
 * attempt, and welcomeClock gathers frame time to drive the spinner.
 */
#include "ui/LauncherApp.h"
#include "ui/ShowcaseFit.h"
#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"

#include <algorithm>

namespace zarn {
namespace {

constexpr const char* kTitle = "Welcome to ZARN Launcher";
constexpr const char* kSubtitle = "Manage all your projects and editor installations in one app.";
constexpr const char* kWaitingText = "Finish signing in in your browser.";
constexpr const char* kSupportText = "Support";
constexpr const char* kShowcaseCaption = "Aurora over Tidewater";
constexpr const char* kShowcaseCredit = "Made with ZARN";

constexpr ImU32 kShowcaseTint = 0xFFFFFFFF;
constexpr ImU32 kShowcaseShade = 0x28000000;
constexpr ImU32 kCaptionColour = 0xF5FAFAFA;
constexpr ImU32 kCreditColour = 0xDCC3BEBE;
// Passed as the tab width to every wrapped text drawn on this page.
constexpr float kTabWidth = 4.0f;
constexpr float kArrowStroke = 1.6f;

// A wrap width of 0 measures the text as one line with no wrapping.
ImVec2 measure(ImFont* font, const char* text, float wrapWidth = 0.0f) {
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, wrapWidth, text);
}

// The picture spans from the card's edge to the window's right edge and is fitted to that panel,
// not to the whole window: a 1000 × 600 window gives a 400 card and a 600 × 600 panel, and a 1920
// × 1080 picture then shows u from 0.2575 to 0.82.
void drawShowcase(ImDrawList* drawList, const ShowcaseTexture& texture, ImVec2 origin, ImVec2 size, float card) {
  const ImVec2 min(origin.x + card, origin.y);
  const ImVec2 max(origin.x + size.x, origin.y + size.y);
  const TextureRegion region = showcaseFit(size.x - card, size.y, static_cast<float>(texture.width),
                                           static_cast<float>(texture.height));
  drawList->AddImageRounded(texture.id, min, max, region.uv0, region.uv1, kShowcaseTint, uiThemeWindowRounding(),
                            ImDrawFlags_RoundCornersBottomRight);
  // kShowcaseShade is laid over the picture with the same shape, rounded only at the bottom-right,
  // where the card takes the bottom-left corner.
  drawList->AddRectFilled(min, max, kShowcaseShade, uiThemeWindowRounding(), ImDrawFlags_RoundCornersBottomRight);

  // Caption and credit are right-aligned: each starts its measured width left of a point 72 in
  // from the right edge and 68 up from the bottom.
  const ImVec2 anchor(origin.x + size.x - uiThemePx(72), origin.y + size.y - uiThemePx(68));
  ImFont* captionFont = uiThemeFont(20);
  drawList->AddText(captionFont, captionFont->FontSize,
                    ImVec2(anchor.x - measure(captionFont, kShowcaseCaption).x, anchor.y), kCaptionColour,
                    kShowcaseCaption);
  ImFont* creditFont = uiThemeFont(15);
  drawList->AddText(creditFont, creditFont->FontSize,
                    ImVec2(anchor.x - measure(creditFont, kShowcaseCredit).x, anchor.y + uiThemePx(24)),
                    kCreditColour, kShowcaseCredit);
}

/// "Support" with an arrow up and to the right, centred near the bottom of the card. It leads nowhere.
void drawSupportLink(ImDrawList* drawList, ImVec2 origin, ImVec2 size, float card) {
  ImFont* font = uiThemeFont(16);
  const ImVec2 text = measure(font, kSupportText);
  // The group is the text, a 6-pixel gap and the 7-pixel arrow, centred across the card's width.
  const float group = text.x + uiThemePx(6) + uiThemePx(7);
  const float sx = origin.x + (card - group) / 2.0f;
  const float sy = origin.y + size.y - uiThemePx(64);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The hit test is done by hand against the mouse, with 6 pixels of slack at the sides and 4
  // above and below; it changes only the cursor and the colour.
  const bool hovered = sx - uiThemePx(6) <= mouse.x && mouse.x < sx + group + uiThemePx(6) &&
                       sy - uiThemePx(4) <= mouse.y && mouse.y < sy + text.y + uiThemePx(4);
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  const ImU32 colour = hovered ? uiThemeForeground() : uiThemeMutedForeground();
  drawList->AddText(font, font->FontSize, ImVec2(sx, sy), colour, kSupportText);

  // The arrow's shaft runs 7 pixels up and right from the tail to the tip; the two 5-pixel strokes
  // from the tip, to the left and downward, form its head.
  const ImVec2 tail(sx + text.x + uiThemePx(6), sy + text.y / 2.0f + uiThemePx(2));
  const ImVec2 tip(tail.x + uiThemePx(7), tail.y - uiThemePx(7));
  drawList->AddLine(tail, tip, colour, kArrowStroke);
  drawList->AddLine(tip, ImVec2(tip.x - uiThemePx(5), tip.y), colour, kArrowStroke);
  drawList->AddLine(tip, ImVec2(tip.x, tip.y + uiThemePx(5)), colour, kArrowStroke);
}

} // namespace

void LauncherApp::drawWelcomeScreen() {
  // The flag is set before loading, so a missing or broken file is tried only once, not in every
  // frame.
  if (!showcaseLoadTried) {
    showcaseLoadTried = true;
    loadShowcaseImage();
  }
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();

  // The left card with its divider, and the picture to its right.
  const float card = 0.4f * size.x;
  drawList->AddRectFilled(origin, ImVec2(origin.x + card, origin.y + size.y), uiThemeCard(),
                          uiThemeWindowRounding(), ImDrawFlags_RoundCornersBottomLeft);
  drawList->AddLine(ImVec2(origin.x + card, origin.y), ImVec2(origin.x + card, origin.y + size.y), uiThemeBorder(),
                    1.0f);
  if (showcaseTexture) {
    drawShowcase(drawList, *showcaseTexture, origin, size, card);
  }

  // The content column.
  const float margin = std::max(0.16f * card, uiThemePx(56));
  // The margin is at least 56 pixels or 16 % of the card, and the column is capped at 320: a
  // 1200-wide window gives a card of 480, a margin of 76.8, a column of min(326.4, 320) = 320 and
  // cx 80 in from the left.
  const float column = std::min(card - 2.0f * margin, uiThemePx(320));
  const float cx = origin.x + (card - column) / 2.0f;
  ImFont* titleFont = uiThemeFont(28);
  ImFont* bodyFont = uiThemeFont(16);
  // Both heights are measured wrapped at the column's width, so a title that wraps pushes the
  // subtitle and everything below it down.
  const float titleHeight = measure(titleFont, kTitle, column).y;
  const float bodyHeight = measure(bodyFont, kSubtitle, column).y;

  welcomeClock += ImGui::GetIO().DeltaTime;
  // Any state other than SignedOut shows the waiting view.
  const SignInState state = signIn->state;
  // The space kept below the text: a 44-pixel button plus its 24-pixel gap when signed out,
  // otherwise 140 for the spinner, the note and Cancel.
  const float block = state == SignInState::SignedOut ? uiThemePx(44) + uiThemePx(24) : uiThemePx(140);
  // 44 % of the spare height goes above the group, setting it a little above centre: with a height
  // of 600, a title of 34, a body of 40 and the signed-out block of 68, ty = 0.44 × (600 − 158) ≈
  // 194.5.
  const float ty = origin.y + 0.44f * (size.y - (titleHeight + uiThemePx(16) + bodyHeight + block));
  uiThemeTextWrapped(drawList, titleFont, ImVec2(cx, ty), uiThemeForeground(), kTitle, column, kTabWidth);
  uiThemeTextWrapped(drawList, bodyFont, ImVec2(cx, ty + titleHeight + uiThemePx(16)), uiThemeMutedForeground(),
                     kSubtitle, column, kTabWidth);
  const float bottom = ty + titleHeight + uiThemePx(16) + bodyHeight;

  if (state == SignInState::SignedOut) {
    const float buttonTop = bottom + uiThemePx(24);
    if (primaryButton("Sign in", ImVec2(cx, buttonTop), ImVec2(column, uiThemePx(44)), 16.5f)) {
      signIn->beginSignIn();
    }
    // Read after the button, so that a sign-in that cannot even start shows its error in this frame.
    if (!signIn->errorMessage.empty()) {
      uiThemeTextWrapped(drawList, uiThemeFont(13), ImVec2(cx, buttonTop + uiThemePx(44) + uiThemePx(12)),
                         uiThemeDestructive(), uiThemeText(signIn->errorMessage), column, kTabWidth);
    }
  } else {
    // The spinner's centre is 36 below the subtitle and the waiting note starts 28 below that
    // centre.
    uiThemeSpinner(drawList, ImVec2(cx + column / 2.0f, bottom + uiThemePx(36)), uiThemePx(18), welcomeClock,
                   uiThemeMutedForeground());
    const ImVec2 waiting = measure(bodyFont, kWaitingText, column);
    // The note is centred on its measured width; a note wider than the column wraps and gets
    // measured at the column's width.
    const ImVec2 waitingAt(cx + (column - waiting.x) / 2.0f, bottom + uiThemePx(36) + uiThemePx(28));
    uiThemeTextWrapped(drawList, bodyFont, waitingAt, uiThemeMutedForeground(), kWaitingText, column, kTabWidth);
    const ImVec2 cancelAt(cx, waitingAt.y + waiting.y + uiThemePx(20));
    if (secondaryButton("Cancel", cancelAt, ImVec2(column, uiThemePx(44)), 15.0f)) {
      signIn->cancel();
    }
  }

  // The Support link is drawn in both states, after the rest of the card.
  drawSupportLink(drawList, origin, size, card);
}

} // namespace zarn
