/*
 * Draws the left navigation column into the current window: one button row per kItems entry,
 * stacked down from the top, and an account card pinned to the window's bottom with an avatar of
 * initials, a name, an email and a Sign out button. Pressing a row sets currentPage, and
 * currentPage in turn decides which row is drawn as active. Each row's label is both its text and
 * its button ID.
 */
#include "ui/Initials.h"
#include "ui/LauncherApp.h"
#include "ui/PageFrame.h"
#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"

namespace zarn {
namespace {

// The label also names the row's button item, so two rows with one label in this window would
// share one ID and one hover and press state.
struct SidebarItem {
  const char* label;
  LauncherPage page;
  std::int32_t icon;
};

// drawRow matches these codes; an icon value that matches none of them draws no icon, only the
// label.
constexpr std::int32_t kFolderIcon = 1;
constexpr std::int32_t kDownloadIcon = 2;
constexpr std::int32_t kDriveIcon = 3;
// The Downloads row is the one control that leads to the page of this run's package downloads.
constexpr SidebarItem kItems[] = {
    {"Projects", LauncherPage::Projects, kFolderIcon},
    {"Installs", LauncherPage::Installs, kDriveIcon},
    {"Downloads", LauncherPage::Downloads, kDownloadIcon},
};

constexpr ImU32 kActiveRowFill = 0xFF2C2A2A;
constexpr ImU32 kHoveredRowFill = 0xFF201E1E;
constexpr ImU32 kActiveText = 0xFFFFFFFF;
constexpr ImU32 kIdleIcon = 0xFFA0A0A0;
constexpr ImU32 kIdleEntryLabel = 0xFFB4B4B4;
constexpr ImU32 kCardFill = 0xFF1C1A1A;
constexpr ImU32 kCardLine = 0xFF282626;
constexpr ImU32 kAvatarFill = 0xFF88940D;
constexpr ImU32 kInitialsColour = 0xFFFFFFFF;
constexpr ImU32 kAccountNameColour = 0xFFF0F0F0;
constexpr ImU32 kEmailColour = 0xFF969696;
constexpr const char* kDefaultName = "Developer";

/// One navigation row; true when it was pressed.
bool drawRow(ImDrawList* drawList, const SidebarItem& item, const ImRect& rect, bool active) {
  // No state comes back when Dear ImGui does not add the item, for instance when it is clipped;
  // the row then draws nothing and reports no press.
  const std::optional<ButtonState> state = addButtonItem(item.label, rect);
  if (!state) {
    return false;
  }
  // The active fill takes precedence, so an active row shows no hover change.
  if (active) {
    drawList->AddRectFilled(rect.Min, rect.Max, kActiveRowFill, uiThemePx(6));
  } else if (state->hovered) {
    drawList->AddRectFilled(rect.Min, rect.Max, kHoveredRowFill, uiThemePx(6));
  }
  const ImU32 iconColour = active ? kActiveText : kIdleIcon;
  const ImU32 labelColour = active ? kActiveText : kIdleEntryLabel;
  const ImVec2 iconAt(rect.Min.x + uiThemePx(10), rect.Min.y + uiThemePx(10));
  if (item.icon == kFolderIcon) {
    drawFolderIcon(drawList, iconAt, uiThemePx(16), iconColour);
  } else if (item.icon == kDriveIcon) {
    drawDriveIcon(drawList, iconAt, uiThemePx(16), iconColour);
  } else if (item.icon == kDownloadIcon) {
    drawDownloadIcon(drawList, iconAt, uiThemePx(16), iconColour);
  }
  // The label is centred vertically in the row; with a 36-pixel row and a 13.5-pixel font it
  // starts 11.25 pixels below the row's top.
  ImFont* font = uiThemeFont(13.5f);
  drawList->AddText(font, font->FontSize,
                    ImVec2(rect.Min.x + uiThemePx(36), rect.Min.y + (rect.GetHeight() - font->FontSize) / 2.0f),
                    labelColour, item.label);
  return state->pressed;
}

} // namespace

void LauncherApp::drawSidebar() {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  // The right edge comes from kSidebarWidth, not from the window's width, so the rows and the card
  // keep that width however wide the window is.
  const float right = origin.x + uiThemePx(kSidebarWidth);

  // Rows are 36 tall and placed 42 apart, leaving a 6-pixel gap between them; the first starts 16
  // below the top, so the third starts at 16 + 2 × 42 = 100.
  float y = origin.y + uiThemePx(16);
  for (const SidebarItem& item : kItems) {
    const ImRect rect(ImVec2(origin.x + uiThemePx(12), y), ImVec2(right - uiThemePx(12), y + uiThemePx(36)));
    // `active` is evaluated before the press is known, so a click switches currentPage now, but
    // the highlight moves to that row only in the next frame.
    if (drawRow(drawList, item, rect, item.page == currentPage)) {
      currentPage = item.page;
    }
    y += uiThemePx(42);
  }

  // The user card at the bottom.
  const ImRect card(ImVec2(origin.x + uiThemePx(12), origin.y + size.y - uiThemePx(96) - uiThemePx(12)),
                    ImVec2(right - uiThemePx(12), origin.y + size.y - uiThemePx(12)));
  drawList->AddRectFilled(card.Min, card.Max, kCardFill, uiThemePx(6));
  drawList->AddRect(card.Min, card.Max, kCardLine, uiThemePx(6), ImDrawFlags_RoundCornersAll, 1.0f);

  // With no sign-in object or an empty user name, the card shows kDefaultName and an empty email.
  const bool named = signIn && !signIn->userName.empty();
  const std::string name = named ? signIn->userName : kDefaultName;
  const std::string email = named ? signIn->userEmail : "";
  const std::string initials = nameInitials(name);
  const std::string_view drawnInitials = uiThemeText(initials);
  const std::string_view drawnName = uiThemeText(name);
  const std::string_view drawnEmail = uiThemeText(email);

  const ImVec2 avatar(card.Min.x + uiThemePx(22), card.Min.y + uiThemePx(24));
  drawList->AddCircleFilled(avatar, uiThemePx(13), kAvatarFill);
  ImFont* initialsFont = uiThemeFont(11);
  // The initials are measured so that they can be centred on the avatar circle, half their size
  // left of and above its centre.
  const ImVec2 initialsSize = initialsFont->CalcTextSizeA(initialsFont->FontSize, FLT_MAX, 0.0f, drawnInitials.data(),
                                                         drawnInitials.data() + drawnInitials.size());
  drawList->AddText(initialsFont, initialsFont->FontSize,
                    ImVec2(avatar.x - initialsSize.x / 2.0f, avatar.y - initialsSize.y / 2.0f), kInitialsColour,
                    drawnInitials.data(), drawnInitials.data() + drawnInitials.size());

  // The clip keeps a long name or email to the right of the avatar and above the divider at 48
  // pixels, inside the card's right padding.
  drawList->PushClipRect(ImVec2(card.Min.x + uiThemePx(40), card.Min.y + uiThemePx(6)),
                         ImVec2(card.Max.x - uiThemePx(8), card.Min.y + uiThemePx(48)), true);
  ImFont* nameFont = uiThemeFont(13);
  drawList->AddText(nameFont, nameFont->FontSize, ImVec2(card.Min.x + uiThemePx(42), card.Min.y + uiThemePx(10)),
                    kAccountNameColour, drawnName.data(), drawnName.data() + drawnName.size());
  ImFont* emailFont = uiThemeFont(11);
  drawList->AddText(emailFont, emailFont->FontSize,
                    ImVec2(card.Min.x + uiThemePx(42), card.Min.y + uiThemePx(26)), kEmailColour,
                    drawnEmail.data(), drawnEmail.data() + drawnEmail.size());
  drawList->PopClipRect();

  drawList->AddLine(ImVec2(card.Min.x + uiThemePx(8), card.Min.y + uiThemePx(48)),
                    ImVec2(card.Max.x - uiThemePx(8), card.Min.y + uiThemePx(48)), kCardLine, 1.0f);
  // Sign out sits under the divider; pressing it also clears updateCheckStarted, even when there
  // is no sign-in object to sign out.
  if (secondaryButton("Sign out", ImVec2(card.Min.x + uiThemePx(8), card.Min.y + uiThemePx(56)),
                      ImVec2(card.GetWidth() - uiThemePx(16), uiThemePx(28)), 13.0f)) {
    if (signIn) {
      signIn->signOut();
    }
    updateCheckStarted = false;
  }
}

} // namespace zarn
