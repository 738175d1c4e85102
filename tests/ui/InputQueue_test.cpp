/*
 * Tests that events pushed onto an InputQueue reach a Dear ImGui context in an order and at a pace
 * that keep their meaning: button and wheel changes are taken where the pointer was, a key pressed
 * and released together is still seen pressed, text and editing keys act in the order typed, and
 * input after a click, Tab or popup waits until the window has answered. The fixture owns a bare
 * context whose key map uses GLFW codes. Each frame calls applyFrame, then writePointer, then
 * NewFrame. drain pushes a whole sequence, then runs frames until the queue is empty and returns
 * how many it took.
 */
#include "ui/host/InputQueue.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zarn {
namespace {

using Kind = InputEvent::Kind;

// Builders of single events. button always uses code 0, the same index the tests read with
// IsMouseClicked(0) and IsMouseReleased(0).
InputEvent move(float x, float y) { return {.kind = Kind::PointerMove, .x = x, .y = y}; }
InputEvent button(bool down) { return {.kind = Kind::Button, .code = 0, .down = down}; }
InputEvent key(int code, bool down) { return {.kind = Kind::Key, .code = code, .down = down}; }
InputEvent character(char32_t c) { return {.kind = Kind::Character, .character = static_cast<unsigned int>(c)}; }

/// Lower-case letters as a keyboard gives them: each key pressed, its character, the key released.
std::vector<InputEvent> typed(const char* letters) {
  std::vector<InputEvent> events;
  for (const char* c = letters; *c != '\0'; ++c) {
    // This relies on GLFW_KEY_A to GLFW_KEY_Z being consecutive codes, so 'c' gives GLFW_KEY_A +
    // 2. Only lower-case letters map to a letter key.
    const int code = GLFW_KEY_A + (*c - 'a');
    events.insert(events.end(), {key(code, true), character(static_cast<char32_t>(*c)), key(code, false)});
  }
  return events;
}

// A click moves the pointer first, so its press and release are aimed at `at`.
std::vector<InputEvent> tap(int code) { return {key(code, true), key(code, false)}; }
std::vector<InputEvent> click(ImVec2 at) { return {move(at.x, at.y), button(true), button(false)}; }

// Concatenates in the order given; for example joined({tap(x), tap(y)}) gives four events: x down,
// x up, y down, y up.
std::vector<InputEvent> joined(std::initializer_list<std::vector<InputEvent>> parts) {
  std::vector<InputEvent> events;
  for (const std::vector<InputEvent>& part : parts) events.insert(events.end(), part.begin(), part.end());
  return events;
}

/// A bare Dear ImGui context fed by a queue the way the window host feeds it, with the platform back end's key
/// map: frames run until the queue is empty.
class InputQueueTest : public ::testing::Test {
protected:
  // IniFilename is null so no run reads or writes a settings file. The font atlas is built and
  // given a texture id before the first NewFrame; the id is never drawn with, because frames only
  // build draw lists. The KeyMap entries make GetKeyIndex return GLFW codes, the codes the tests
  // push.
  void SetUp() override {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
    io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
    io.KeyMap[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
    io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
    io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
  }

  void TearDown() override { ImGui::DestroyContext(context); }

  /// One frame: the queue's share, then `draw` in a window over the display.
  void frame(const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    // Both calls write io before NewFrame, which is where ImGui turns io state into this frame's
    // clicks, key presses and text.
    queue.applyFrame(io);
    queue.writePointer(io);
    ImGui::NewFrame();
    // The window covers the whole 800 by 600 display, so every coordinate the tests aim at lands
    // inside it.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##queue", nullptr, ImGuiWindowFlags_NoDecoration);
    draw();
    ImGui::End();
    ImGui::Render();
  }

  /// Frames until the queue has handed over all of `events`, then one more; the frames that took them.
  int drain(const std::vector<InputEvent>& events, const std::function<void()>& draw) {
    // Stops after 100 frames, so a queue that never empties fails the EXPECT instead of hanging.
    // The extra frame at the end is not counted: if the queue empties after one frame, two frames
    // run and 1 is returned.
    for (const InputEvent& event : events) queue.push(event);
    int frames = 0;
    for (; frames < 100 && !queue.empty(); ++frames) frame(draw);
    EXPECT_TRUE(queue.empty());
    frame(draw);
    return frames;
  }

  /// A text field with keyboard focus from the first frame on, holding `text`.
  std::function<void()> focusedField(char (&text)[64]) {
    return [&text, first = true]() mutable {
      if (first) ImGui::SetKeyboardFocusHere();
      first = false;
      ImGui::InputText("##field", text, sizeof text);
    };
  }

  /// Hands `typed` to a field that holds `before` in `text` and has the keyboard focus; the frames it took.
  int typeIntoField(const char* before, const std::vector<InputEvent>& typed, char (&text)[64]) {
    // snprintf keeps at most 63 characters plus the terminator.
    std::snprintf(text, sizeof text, "%s", before);
    const std::function<void()> field = focusedField(text);
    // The field takes the focus, and the caret goes to the end of what it holds.
    frame(field);
    frame(field);
    const int frames = drain(typed, field);
    // The context is shared by every case in a test, so the active field is cleared before the
    // next case draws its own.
    ImGui::ClearActiveID();
    return frames;
  }

  // Created in SetUp and destroyed in TearDown, once per test.
  ImGuiContext* context = nullptr;
  InputQueue queue;
};

// One record per frame. If the press and the later move to 400,300 were taken in the same frame,
// the click would read 400,300 and fail the check at 132.
TEST_F(InputQueueTest, EachButtonChangeIsTakenWhereThePointerWas) {
  struct Seen {
    ImVec2 at;
    bool clicked;
    bool released;
  };
  std::vector<Seen> seen;
  drain({move(100, 100), button(true), button(false), move(400, 300)}, [&] {
    seen.push_back({ImGui::GetIO().MousePos, ImGui::IsMouseClicked(0), ImGui::IsMouseReleased(0)});
  });
  int clicks = 0;
  int releases = 0;
  for (const Seen& frame : seen) {
    if (frame.clicked || frame.released) {
      EXPECT_EQ(frame.at.x, 100.0f);
      EXPECT_EQ(frame.at.y, 100.0f);
    }
    clicks += frame.clicked;
    releases += frame.released;
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(releases, 1);
  // The last record comes from drain's extra frame and must show the final move.
  EXPECT_EQ(seen.back().at.x, 400.0f);
}

TEST_F(InputQueueTest, AWheelTurnIsTakenWhereThePointerWas) {
  std::vector<ImVec2> turnedAt;
  drain({move(100, 100), {.kind = Kind::Scroll, .y = -1.0f}, move(400, 300)}, [&] {
    if (ImGui::GetIO().MouseWheel != 0.0f) turnedAt.push_back(ImGui::GetIO().MousePos);
  });
  ASSERT_EQ(turnedAt.size(), 1u);
  EXPECT_EQ(turnedAt[0].x, 100.0f);
  EXPECT_EQ(turnedAt[0].y, 100.0f);
}

// `pressed` is or-ed over frames, so the test passes if any single frame sees Escape pressed.
TEST_F(InputQueueTest, AKeyPressedAndReleasedTogetherIsSeenPressed) {
  bool pressed = false;
  drain({key(GLFW_KEY_ESCAPE, true), key(GLFW_KEY_ESCAPE, false)},
        [&] { pressed = pressed || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); });
  EXPECT_TRUE(pressed);
}

TEST_F(InputQueueTest, TextAndEditingKeysActInTheOrderTyped) {
  struct Case {
    const char* name;
    const char* before;
    std::vector<InputEvent> typed;
    const char* after;
  };
  // In the third case Left moves the caret back before the q, so the character typed next goes in
  // front of it, giving 語q. That character is outside ASCII and is carried as a code point.
  const Case cases[] = {
      {"backspace after letters", "", {character('a'), character('b'), key(GLFW_KEY_BACKSPACE, true),
                                       key(GLFW_KEY_BACKSPACE, false), character('c')}, "ac"},
      {"backspace before a letter", "xy", {key(GLFW_KEY_BACKSPACE, true), key(GLFW_KEY_BACKSPACE, false),
                                           character('z')}, "xz"},
      {"a letter with its own key", "", {key(GLFW_KEY_Q, true), character('q'), key(GLFW_KEY_Q, false),
                                         key(GLFW_KEY_LEFT, true), key(GLFW_KEY_LEFT, false), character(U'語')},
       "語q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[64] = {};
    typeIntoField(c.before, c.typed, text);
    EXPECT_STREQ(text, c.after);
  }
}

// The first frame lays the fields out, so the second field's rectangle is known before the click
// is aimed at it. The characters pushed after the click must wait until the click has given that
// field the focus.
TEST_F(InputQueueTest, TextTypedWithAClickGoesToTheFieldTheClickFocuses) {
  char first[64] = {};
  char second[64] = {};
  ImRect secondField;
  const auto fields = [&] {
    ImGui::InputText("##first", first, sizeof first);
    ImGui::InputText("##second", second, sizeof second);
    secondField = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  };
  frame(fields);
  const ImVec2 inside = secondField.GetCenter();
  drain({move(inside.x, inside.y), button(true), button(false), character('h'), character('i')}, fields);
  EXPECT_STREQ(first, "");
  EXPECT_STREQ(second, "hi");
}

TEST_F(InputQueueTest, LeavingTheWindowTakesThePointerAwayUnlessAButtonIsHeld) {
  ImVec2 at;
  const auto record = [&] { at = ImGui::GetIO().MousePos; };
  // With no button held, a leave leaves MousePos at a value IsMousePosValid rejects.
  drain({move(10, 20), {.kind = Kind::PointerLeave}}, record);
  EXPECT_FALSE(ImGui::IsMousePosValid(&at));

  // Here the button is still down when the pointer leaves, because no release follows, so the last
  // position is kept.
  drain({move(30, 40), button(true), {.kind = Kind::PointerLeave}}, record);
  EXPECT_EQ(at.x, 30.0f);
  EXPECT_EQ(at.y, 40.0f);
}

// The expected counts are what drain returns, not counting its extra frame. Letters alone, Shift
// included, fit in one frame. Keys acted on while held take more: for example ab, Backspace, c
// takes 3.
TEST_F(InputQueueTest, TypingTakesAFrameOnlyForKeysActedOnWhileHeld) {
  struct Case {
    const char* name;
    const char* before;
    std::vector<InputEvent> typed;
    const char* after;
    int frames;
  };
  const Case cases[] = {
      {"letters, each released before the next", "", typed("abcdef"), "abcdef", 1},
      {"letters rolled over", "",
       {key(GLFW_KEY_A, true), character('a'), key(GLFW_KEY_B, true), character('b'), key(GLFW_KEY_A, false),
        key(GLFW_KEY_B, false)}, "ab", 1},
      {"a capital with Shift", "",
       joined({{key(GLFW_KEY_LEFT_SHIFT, true), key(GLFW_KEY_A, true), character('A'), key(GLFW_KEY_A, false),
                key(GLFW_KEY_LEFT_SHIFT, false)}, typed("b")}), "Ab", 1},
      // Control with the letter still down would be Control+A, selecting all for the next letter to replace.
      {"Control pressed while a letter typed with it is down", "",
       joined({{key(GLFW_KEY_A, true), character('a'), key(GLFW_KEY_LEFT_CONTROL, true), key(GLFW_KEY_A, false),
                key(GLFW_KEY_LEFT_CONTROL, false)}, typed("b")}), "ab", 2},
      {"Backspace among letters", "", joined({typed("ab"), tap(GLFW_KEY_BACKSPACE), typed("c")}), "ac", 3},
      {"Backspace twice", "", joined({typed("xyz"), tap(GLFW_KEY_BACKSPACE), tap(GLFW_KEY_BACKSPACE)}), "x", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[64] = {};
    EXPECT_EQ(typeIntoField(c.before, c.typed, text), c.frames);
    EXPECT_STREQ(text, c.after);
  }
}

/// Two fields, a zone beside the first whose click gives it the focus in code, a button that opens a menu and
/// one that opens a modal dialog with a field: every popup at a place of its own, so that input can be aimed at
/// it before it shows.
struct AnswerScene {
  // Both popups are placed here, so clicks can be aimed at them before they first show. kInPopup
  // is 60,16 inside that corner.
  static inline const ImVec2 kPopupAt{400, 300};
  /// Inside the menu's item and the dialog's field, once they show at `kPopupAt`.
  static inline const ImVec2 kInPopup{460, 316};

  void draw() {
    // A fixed start keeps the zone and the fields at the same place in every frame.
    ImGui::SetCursorScreenPos(ImVec2(20, 20));
    // The focus follows the release of the click, as the search box's does.
    const bool zoneClicked = ImGui::InvisibleButton("zone", ImVec2(40, 20));
    zone = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::SameLine();
    // SetKeyboardFocusHere applies to the next item, field one. With focusEveryFrame set, the
    // request is repeated in every frame.
    if (zoneClicked || focusEveryFrame) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##one", one, sizeof one);
    fieldOne = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::InputText("##two", two, sizeof two);
    if (ImGui::Button("menu")) ImGui::OpenPopup("menu");
    menuButton = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (ImGui::Button("dialog")) ImGui::OpenPopup("dialog");
    dialogButton = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // Opens a popup id that no BeginPopup ever matches, so it stays on the open stack without
    // being drawn. The flag is cleared so the popup is opened only once.
    if (openGhost) ImGui::OpenPopup("never begun");
    openGhost = false;

    ImGui::SetNextWindowPos(kPopupAt);
    if (ImGui::BeginPopup("menu")) {
      if (ImGui::Selectable("item", false, 0, ImVec2(200, 40))) chosen = true;
      ImGui::EndPopup();
    }
    ImGui::SetNextWindowPos(kPopupAt);
    if (ImGui::BeginPopupModal("dialog", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::SetNextItemWidth(200);
      ImGui::InputText("##dialog", inDialog, sizeof inDialog);
      ImGui::EndPopup();
    }
  }

  std::string outcome() const {
    // Puts all four results in one string, so each case can be checked with a single comparison.
    return std::string("one:") + one + " two:" + two + " chosen:" + (chosen ? "yes" : "no") + " dialog:" + inDialog;
  }

  char one[64] = {};
  char two[64] = {};
  char inDialog[64] = {};
  bool chosen = false;
  bool focusEveryFrame = false;
  bool openGhost = false;
  // These are filled in by draw, so they are only valid after a first frame.
  ImRect zone;
  ImRect fieldOne;
  ImRect menuButton;
  ImRect dialogButton;
};

TEST_F(InputQueueTest, InputWaitsForWhatTheInputBeforeItAskedOfTheWindow) {
  struct Case {
    const char* name;
    // `given` receives the scene after one frame has been drawn, so the rectangles it aims at are
    // already set.
    std::function<std::vector<InputEvent>(const AnswerScene&)> given;
    const char* outcome;
  };
  const Case cases[] = {
      {"text after a click that asks for the focus",
       [](const AnswerScene& scene) {
         return joined({click(scene.zone.GetCenter()), typed("abc"), tap(GLFW_KEY_BACKSPACE)});
       },
       "one:ab two: chosen:no dialog:"},
      {"text after Tab",
       [](const AnswerScene& scene) {
         return joined({click(scene.fieldOne.GetCenter()), typed("x"), tap(GLFW_KEY_TAB), typed("cd")});
       },
       "one:x two:cd chosen:no dialog:"},
      {"a click on the item of a menu just opened",
       [](const AnswerScene& scene) {
         return joined({click(scene.menuButton.GetCenter()), click(AnswerScene::kInPopup)});
       },
       "one: two: chosen:yes dialog:"},
      {"a click on the field of a dialog just opened, and text",
       [](const AnswerScene& scene) {
         return joined({click(scene.dialogButton.GetCenter()), click(AnswerScene::kInPopup), typed("hi")});
       },
       "one: two: chosen:no dialog:hi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerScene scene;
    const auto draw = [&] { scene.draw(); };
    frame(draw);
    drain(c.given(scene), draw);
    EXPECT_EQ(scene.outcome(), c.outcome);
    ImGui::ClearActiveID();
    // Each case makes a new scene, but the context and its popup stack carry over, so the active
    // field and any open popups are cleared first.
    if (!ImGui::GetCurrentContext()->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
  }
}

TEST_F(InputQueueTest, AWindowThatKeepsOwingAnAnswerHoldsInputOnlyAFewFrames) {
  struct Case {
    const char* name;
    void (*owe)(AnswerScene&);
  };
  const Case cases[] = {
      {"a popup opened and never begun", [](AnswerScene& scene) { scene.openGhost = true; }},
      {"the focus asked for in every frame", [](AnswerScene& scene) { scene.focusEveryFrame = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerScene scene;
    const auto draw = [&] { scene.draw(); };
    frame(draw);
    frame(draw);
    // The debt starts only after two ordinary frames. The click and the text must then still reach
    // field one before drain's 100-frame limit.
    c.owe(scene);
    frame(draw);
    drain(joined({click(scene.fieldOne.GetCenter()), typed("ok")}), draw);
    EXPECT_STREQ(scene.one, "ok");
    ImGui::ClearActiveID();
    if (!ImGui::GetCurrentContext()->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
  }
}

} // namespace
} // namespace zarn
