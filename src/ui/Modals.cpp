/*
 * Draws the launcher's two modal popups in every frame: the new-project form and the message shown
 * when a project cannot be opened. Other code only sets newProjectRequested or openErrorRequested,
 * and drawModals turns each flag into a single OpenPopup call before drawing whichever popup is
 * open. The form edits the fixed-size newProjectName and newProjectLocation buffers in place,
 * previews the resulting folder and shows newProjectError. It closes only when createProject
 * leaves that error empty.
 */
#include "ui/LauncherApp.h"

#include "platform/pickers.h"
#include "ui/TextField.h"
#include "ui/host/UiTheme.h"

#include <string>
#include <string_view>

namespace zarn {

namespace {

// These titles are also the popup IDs, so OpenPopup and BeginPopupModal must be given the same
// string.
constexpr const char* kNewProjectPopup = "Create a new project";
constexpr const char* kOpenErrorPopup = "Cannot open project";
constexpr const char* kDescription =
    "Choose a name and location. ZARN will create a project folder with a .telvorproj project file.";
constexpr const char* kNameHint = "My ZARN project";
constexpr const char* kBrowseTitle = "Choose project location";

constexpr float kDescriptionFontSize = 14.0f;
constexpr float kDescriptionWrapWidth = 460.0f;
constexpr float kDescriptionTabWidth = 4.0f;
// If the description wraps to more lines than this height holds, it overlaps the PROJECT NAME
// label, since nothing else moves the cursor past it.
constexpr float kDescriptionSpace = 36.0f;
constexpr float kNameFieldWidth = 460.0f;
constexpr float kLocationFieldWidth = 360.0f;
constexpr float kBrowseButtonWidth = 94.0f;
constexpr float kFieldGap = 8.0f;
constexpr float kPreviewGap = 6.0f;
constexpr float kButtonRowGap = 12.0f;
constexpr float kCancelButtonWidth = 120.0f;
constexpr float kCreateButtonWidth = 150.0f;
constexpr float kOkButtonWidth = 120.0f;

// The popup resizes to its content in each frame, so it grows when an error line appears.
constexpr ImGuiWindowFlags kModalFlags = ImGuiWindowFlags_AlwaysAutoResize;

void verticalSpace(float length) {
  ImGui::Dummy(ImVec2(0.0f, uiThemePx(length)));
}

// A height of 0 lets ImGui use its default frame height for the button.
bool sizedButton(const char* label, float width) {
  return ImGui::Button(label, ImVec2(uiThemePx(width), 0.0f));
}

/// A line of text in the layout, already in its drawn form.
void textAsDrawn(std::string_view drawn) { ImGui::TextUnformatted(drawn.data(), drawn.data() + drawn.size()); }

/// Centres the next popup on the whole viewport as it begins to show; afterwards it stays where it is.
void centreNextPopup() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 centre(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f);
  // The pivot of (0.5, 0.5) puts the popup's centre, not its top-left corner, at the viewport's
  // centre.
  ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

} // namespace

void LauncherApp::drawModals() {
  // Both popups are opened from the same window, so they share one level: opening one closes the other.
  if (newProjectRequested) {
    ImGui::OpenPopup(kNewProjectPopup);
    // The flag is cleared at once so that OpenPopup runs on one frame only.
    newProjectRequested = false;
  }
  centreNextPopup();
  if (ImGui::BeginPopupModal(kNewProjectPopup, nullptr, kModalFlags)) {
    // The description is drawn beside the layout, so the space it takes is reserved by hand.
    uiThemeTextWrapped(ImGui::GetWindowDrawList(), uiThemeFont(kDescriptionFontSize), ImGui::GetCursorScreenPos(),
                       uiThemeMutedForeground(), kDescription, uiThemePx(kDescriptionWrapWidth),
                       kDescriptionTabWidth);
    verticalSpace(kDescriptionSpace);

    ImGui::TextUnformatted("PROJECT NAME");
    ImGui::SetNextItemWidth(uiThemePx(kNameFieldWidth));
    textField("##NewProjectName", kNameHint, newProjectName);

    verticalSpace(kFieldGap);
    ImGui::TextUnformatted("LOCATION");
    ImGui::SetNextItemWidth(uiThemePx(kLocationFieldWidth));
    textField("##NewProjectLocation", nullptr, newProjectLocation);
    ImGui::SameLine();
    if (sizedButton("Browse", kBrowseButtonWidth)) {
      // The picker starts in the current location; an empty answer, as from a cancel, leaves the
      // field unchanged.
      const std::string chosen = browseForFolder(kBrowseTitle, newProjectLocation);
      if (!chosen.empty()) copyIntoField(newProjectLocation, chosen);
    }

    verticalSpace(kPreviewGap);
    // The raw buffers are joined as typed, for example "C:/ZARN Projects" and "Game" show "C:/ZARN
    // Projects/Game".
    const std::string preview = std::string(newProjectLocation) + "/" + newProjectName;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    textAsDrawn(uiThemePathText(preview));
    ImGui::PopStyleColor();
    if (!newProjectError.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, uiThemeDestructive());
      textAsDrawn(uiThemeText(newProjectError));
      ImGui::PopStyleColor();
    }

    verticalSpace(kButtonRowGap);
    // Cancel leaves the fields as they are; openNewProjectModal resets them when the form is
    // opened again.
    if (sizedButton("Cancel", kCancelButtonWidth)) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    if (sizedButton("Create project", kCreateButtonWidth)) {
      createProject();
      // On failure, createProject leaves its message in newProjectError and the form stays open so
      // the user can correct it.
      if (newProjectError.empty()) ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }

  if (openErrorRequested) {
    ImGui::OpenPopup(kOpenErrorPopup);
    openErrorRequested = false;
  }
  centreNextPopup();
  // With a null open flag, the popup has no title-bar close button, so the OK button is the way to
  // close it.
  if (ImGui::BeginPopupModal(kOpenErrorPopup, nullptr, kModalFlags)) {
    textAsDrawn(uiThemeText(openErrorText));
    verticalSpace(kButtonRowGap);
    if (sizedButton("OK", kOkButtonWidth)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
}

} // namespace zarn
