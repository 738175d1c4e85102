/*
 * Works the new-project and open-error modals with real mouse moves, clicks and typed UTF-8
 * through the headless UI, rather than by calling the app's handlers. Items are found by sweeping
 * the mouse along a line and comparing ImGui's hovered id with the id the popup window gives the
 * label, so no layout coordinates are written into the tests. Each test opens the new-project
 * modal, finds a field or button, acts on it and draws a frame. It then checks the app's fields,
 * the files under the temporary projects folder and which popups are shown.
 */
#include "DrawnText.h"
#include "HeadlessUi.h"
#include "ProjectActionsFixture.h"

#include "ui/host/UiTheme.h"

#include <optional>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

// Popup window titles, looked up by FindWindowByName and popupShown.
constexpr const char* kNewProjectPopup = "Create a new project";
constexpr const char* kOpenErrorPopup = "Cannot open project";
// Pixels between mouse probes. A 300 px sweep gives 150 steps and 151 frames.
constexpr float kProbeStep = 2.0f;

/// The modals over the "Launcher not configured" screen, drawn by the headless UI and worked with the mouse and
/// typed characters.
class ModalsTest : public ProjectActionsFixture {
protected:
  void SetUp() override {
    ProjectActionsFixture::SetUp();
    // This class's own ui member is made before makeApp, so the app can be drawn from the first
    // frame.
    ui = std::make_unique<HeadlessUi>();
    makeApp();
    // Points the default location into the temporary folder, so Create writes only there.
    app->settings->setDefaultLocation((temp / "projects").string());
  }

  void TearDown() override {
    ProjectActionsFixture::TearDown();
    // The base fixture is torn down first, and this class's UI after it.
    ui.reset();
  }

  void frame() { ui->frame([this] { app->drawFrame(); }); }
  void click(ImVec2 at) { ui->click(at, [this] { app->drawFrame(); }); }

  /// Moves the mouse from `from` towards `to`, one frame a step, until the item `label` of the popup is under
  /// it; none when the line never crosses it.
  std::optional<ImVec2> findItem(const char* popup, const char* label, ImVec2 from, ImVec2 to) {
    const ImGuiWindow* window = ImGui::FindWindowByName(popup);
    if (!window) return std::nullopt;
    // GetID is a non-const ImGui member, hence the cast. The id comes from the label within the
    // popup window's id stack, which is what HoveredId holds when the item is under the mouse.
    const ImGuiID id = const_cast<ImGuiWindow*>(window)->GetID(label);
    // Worked example: a sweep from (10,0) to (10,300) gives a squared length of 90000, a length of
    // 300 and 150 steps. t then runs 0, 1/150, and so on up to 1.
    const float length = ImLengthSqr(ImVec2(to.x - from.x, to.y - from.y));
    const int steps = static_cast<int>(ImSqrt(length) / kProbeStep);
    for (int step = 0; step <= steps; ++step) {
      // When the points lie within one step of each other, steps is 0 and only the start point is
      // probed, so there is no division by zero.
      const float t = steps == 0 ? 0.0f : static_cast<float>(step) / static_cast<float>(steps);
      const ImVec2 at(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
      // Hovered state only updates in a frame drawn with the mouse already in place, so every
      // probe draws one frame.
      ui->setMouse(at, false);
      frame();
      if (ImGui::GetCurrentContext()->HoveredId == id) return at;
    }
    return std::nullopt;
  }

  /// Down the popup's left edge, where its fields and first buttons begin.
  std::optional<ImVec2> findInLeftColumn(const char* popup, const char* label) {
    const ImGuiWindow* window = ImGui::FindWindowByName(popup);
    if (!window) return std::nullopt;
    // Four pixels inside the padding, so the vertical sweep passes over items that start at the
    // content's left edge.
    const float x = window->Pos.x + window->WindowPadding.x + 4.0f;
    return findItem(popup, label, ImVec2(x, window->Pos.y), ImVec2(x, window->Pos.y + window->Size.y));
  }

  /// Along the row of the "Cancel" button, where "Create project" follows it.
  std::optional<ImVec2> findCreateButton() {
    const std::optional<ImVec2> cancel = findInLeftColumn(kNewProjectPopup, "Cancel");
    const ImGuiWindow* window = ImGui::FindWindowByName(kNewProjectPopup);
    if (!cancel || !window) return std::nullopt;
    // Sweeps right from the Cancel point along its row, up to the window's right edge.
    return findItem(kNewProjectPopup, "Create project", *cancel, ImVec2(window->Pos.x + window->Size.x, cancel->y));
  }

  void typeIntoName(const char* text) {
    const std::optional<ImVec2> field = findInLeftColumn(kNewProjectPopup, "##NewProjectName");
    ASSERT_TRUE(field);
    // The click gives the field keyboard focus, so the characters added next go into it when the
    // following frame is drawn.
    click(*field);
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame();
  }

  void openNewProjectModal() {
    app->openNewProjectModal();
    frame();
    frame(); // an automatically sized window shows from its second frame
    ASSERT_TRUE(popupShown(kNewProjectPopup));
  }

  std::unique_ptr<HeadlessUi> ui;
};

TEST_F(ModalsTest, TypedNameIsCreatedAndTheModalCloses) {
  openNewProjectModal();
  typeIntoName("Typed");
  EXPECT_STREQ(app->newProjectName, "Typed");

  const std::optional<ImVec2> create = findCreateButton();
  ASSERT_TRUE(create);
  click(*create);
  frame();

  EXPECT_EQ(app->newProjectError, "");
  EXPECT_TRUE(fs::is_regular_file(temp / "projects" / "Typed" / "Typed.telvorproj"));
  EXPECT_FALSE(popupShown(kNewProjectPopup));
}

TEST_F(ModalsTest, ErrorIsShownInTheModalUntilCorrected) {
  openNewProjectModal();
  // Before any error, nothing in the destructive colour is drawn, so the later check can tell that
  // the error text appeared.
  EXPECT_FALSE(ui->drewColour(uiThemeDestructive()));

  const std::optional<ImVec2> create = findCreateButton();
  ASSERT_TRUE(create);
  click(*create);
  frame();
  EXPECT_EQ(app->newProjectError, "Enter a project name.");
  EXPECT_TRUE(popupShown(kNewProjectPopup));
  EXPECT_TRUE(ui->drewColour(uiThemeDestructive()));

  typeIntoName("Fixed");
  click(*findCreateButton());
  frame();
  EXPECT_EQ(app->newProjectError, "");
  EXPECT_FALSE(popupShown(kNewProjectPopup));
}

TEST_F(ModalsTest, TypedHebrewNameShowsInThePreviewInVisualOrderInTheNextFrame) {
  openNewProjectModal();
  typeIntoName("שלום");
  frame();
  EXPECT_TRUE(findTextContaining("/projects/םולש")) << "the preview reads the name right to left";
  EXPECT_TRUE(findText("שלום")) << "the field shows the name as typed, where it is edited";
  EXPECT_STREQ(app->newProjectName, "שלום");
}

TEST_F(ModalsTest, CancelKeepsTheTypedFields) {
  openNewProjectModal();
  typeIntoName("Kept");
  const std::optional<ImVec2> cancel = findInLeftColumn(kNewProjectPopup, "Cancel");
  ASSERT_TRUE(cancel);
  click(*cancel);
  frame();
  EXPECT_FALSE(popupShown(kNewProjectPopup));
  EXPECT_STREQ(app->newProjectName, "Kept");
  // Cancel leaves the disk untouched: not even the projects folder is made.
  EXPECT_FALSE(fs::exists(temp / "projects"));
}

TEST_F(ModalsTest, BrowseReplacesTheLocationCutToTheField) {
  // The stub zenity prints a path of 2001 characters. The location field keeps only the first 1023
  // of them.
  const std::string chosen = "/" + std::string(2000, 'x');
  writeScript(programsFolder() / "zenity", "printf '%s\\n' " + shellQuoted(chosen) + "\n");
  openNewProjectModal();
  const std::optional<ImVec2> field = findInLeftColumn(kNewProjectPopup, "##NewProjectLocation");
  const ImGuiWindow* window = ImGui::FindWindowByName(kNewProjectPopup);
  ASSERT_TRUE(field && window);
  const std::optional<ImVec2> browse =
      findItem(kNewProjectPopup, "Browse", *field, ImVec2(window->Pos.x + window->Size.x, field->y));
  ASSERT_TRUE(browse);

  // No extra frame is needed, because the click draws the frame in which Browse runs and fills the
  // field.
  click(*browse);

  EXPECT_EQ(std::string(app->newProjectLocation), chosen.substr(0, 1023));
  EXPECT_TRUE(popupShown(kNewProjectPopup));
}

TEST_F(ModalsTest, CannotOpenRequestClosesTheNewProjectModal) {
  openNewProjectModal();
  app->settings->setProjects({makeProject("Demo", 100)});

  app->openProject(0); // no editor and no automatic installation
  frame();
  frame();

  EXPECT_FALSE(popupShown(kNewProjectPopup));
  EXPECT_TRUE(popupShown(kOpenErrorPopup));
  // After the two frames the request flag has been consumed and the error popup is shown instead.
  EXPECT_FALSE(app->openErrorRequested);

  // The OK button sits at the error popup's left edge, so the left-column sweep finds it.
  const std::optional<ImVec2> ok = findInLeftColumn(kOpenErrorPopup, "OK");
  ASSERT_TRUE(ok);
  click(*ok);
  frame();
  EXPECT_FALSE(popupShown(kOpenErrorPopup));
}

} // namespace
} // namespace zarn::test
