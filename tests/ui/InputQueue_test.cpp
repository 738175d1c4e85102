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

InputEvent move(float x, float y) { return {.kind = Kind::PointerMove, .x = x, .y = y}; }
InputEvent button(bool down) { return {.kind = Kind::Button, .code = 0, .down = down}; }
InputEvent key(int code, bool down) { return {.kind = Kind::Key, .code = code, .down = down}; }
InputEvent character(char32_t c) { return {.kind = Kind::Character, .character = static_cast<unsigned int>(c)}; }

/// A bare Dear ImGui context fed by a queue the way the window host feeds it, with the platform back end's key
/// map: frames run until the queue is empty.
class InputQueueTest : public ::testing::Test {
protected:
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
  }

  void TearDown() override { ImGui::DestroyContext(context); }

  /// One frame: the queue's share, then `draw` in a window over the display.
  void frame(const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    queue.applyFrame(io);
    queue.writePointer(io);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##queue", nullptr, ImGuiWindowFlags_NoDecoration);
    draw();
    ImGui::End();
    ImGui::Render();
  }

  void drain(const std::vector<InputEvent>& events, const std::function<void()>& draw) {
    for (const InputEvent& event : events) queue.push(event);
    for (int frames = 0; frames < 100 && !queue.empty(); ++frames) frame(draw);
    ASSERT_TRUE(queue.empty());
    frame(draw);
  }

  /// A text field with keyboard focus from the first frame on, holding `text`.
  std::function<void()> focusedField(char (&text)[64]) {
    return [&text, first = true]() mutable {
      if (first) ImGui::SetKeyboardFocusHere();
      first = false;
      ImGui::InputText("##field", text, sizeof text);
    };
  }

  ImGuiContext* context = nullptr;
  InputQueue queue;
};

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
    std::snprintf(text, sizeof text, "%s", c.before);
    const std::function<void()> field = focusedField(text);
    // The field takes the focus, and the caret goes to the end of what it holds.
    frame(field);
    frame(field);
    drain(c.typed, field);
    EXPECT_STREQ(text, c.after);
    ImGui::ClearActiveID();
  }
}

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
  drain({move(10, 20), {.kind = Kind::PointerLeave}}, record);
  EXPECT_FALSE(ImGui::IsMousePosValid(&at));

  drain({move(30, 40), button(true), {.kind = Kind::PointerLeave}}, record);
  EXPECT_EQ(at.x, 30.0f);
  EXPECT_EQ(at.y, 40.0f);
}

} // namespace
} // namespace zarn
