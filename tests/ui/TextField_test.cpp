#include "DrawnText.h"
#include "HeadlessUi.h"

#include "ui/TextField.h"
#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zarn {
namespace {

using test::HeadlessUi;

/// How the text reaches the field.
enum class Entry { Typed, Pasted };

/// Names in scripts beyond the base ranges, none of whose characters the fonts hold before.
struct Script {
  const char* name;
  const char* text;
};

void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

constexpr Script kScripts[] = {{"Chinese", "王小明项目"}, {"Arabic", "محمدالعلي"}, {"Hebrew", "דודכהן"}};

/// The key index the window's GLFW back end maps V to.
constexpr int kKeyV = 86;

/// The characters of `text` (UTF-8), each as UTF-8.
std::vector<std::string> charactersOf(const char* text) {
  std::vector<std::string> characters;
  for (const ImWchar c : test::codepointsOf(text)) {
    char utf8[5] = {};
    ImTextCharToUtf8(utf8, c);
    characters.emplace_back(utf8);
  }
  return characters;
}

class TextFieldEntryTest : public ::testing::TestWithParam<std::tuple<Script, Entry, int>> {
protected:
  void SetUp() override {
    scale = static_cast<float>(std::get<2>(GetParam()));
    ui = std::make_unique<HeadlessUi>(ImVec2(1180 * scale, 740 * scale), scale);
  }

  /// One frame of the field; true when it holds the keyboard.
  bool fieldFrame() {
    bool active = false;
    ui->windowFrame([&] {
      if (!focused) {
        ImGui::SetKeyboardFocusHere();
        focused = true;
      }
      ImGui::SetNextItemWidth(uiThemePx(400.0f));
      textField("##Name", "Name", buffer);
      active = ImGui::IsItemActive();
    });
    const test::StandIns standIns = test::drawnStandIns();
    fallbacksDrawn += standIns.fallbacks;

    return active;
  }

  float scale = 1.0f;
  std::unique_ptr<HeadlessUi> ui;
  char buffer[128] = {};
  bool focused = false;
  /// "?" drawn in any frame so far.
  int fallbacksDrawn = 0;
};

TEST_P(TextFieldEntryTest, ANewCharacterIsNeverTheFallbackGlyphAndHasItsGlyphFromTheNextFrame) {
  const Script& script = std::get<0>(GetParam());
  const Entry entry = std::get<1>(GetParam());
  for (const ImWchar c : test::codepointsOf(script.text)) {
    ASSERT_EQ(uiThemeFont(14.0f)->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c << " is new";
  }
  // Typed from the first character, whose frame still shows the hint; pasted after text the field shows.
  if (entry == Entry::Pasted) {
    copyIntoField(buffer, "a");
  }
  // Dear ImGui hands a focus request on through its navigation, which takes another frame.
  bool active = false;
  for (int frame = 0; frame < 3 && !active; ++frame) {
    active = fieldFrame();
  }
  ASSERT_TRUE(active) << "the field took the keyboard";
  ImGuiIO& io = ImGui::GetIO();
  if (entry == Entry::Typed) {
    // One character a frame, each frame looked at: the one typed in it is blank, the ones before it drawn.
    std::string typed;
    for (const std::string& character : charactersOf(script.text)) {
      io.AddInputCharactersUTF8(character.c_str());
      fieldFrame();
      if (!typed.empty()) {
        EXPECT_TRUE(test::findTextContaining(typed)) << "\"" << typed << "\" drawn in the frame after it was typed";
      }
      typed += character;
    }
  } else {
    ImGui::SetClipboardText(script.text);
    io.KeyMap[ImGuiKey_V] = kKeyV;
    io.KeyCtrl = true;
    io.KeysDown[kKeyV] = true;
    fieldFrame();
    io.KeyCtrl = false;
    io.KeysDown[kKeyV] = false;
  }
  EXPECT_NE(std::string_view(buffer).find(script.text), std::string_view::npos) << buffer;
  fieldFrame();
  EXPECT_TRUE(test::findTextContaining(script.text)) << "the whole text drawn in the frame after the last came";
  EXPECT_EQ(test::drawnStandIns().placeholders, 0);
  EXPECT_EQ(fallbacksDrawn, 0) << "no frame drew \"?\"";
}

std::string caseName(const ::testing::TestParamInfo<TextFieldEntryTest::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Entry::Typed ? "Typed" : "Pasted") +
         "AtScale" + std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(ScriptsEntriesScales, TextFieldEntryTest,
                         ::testing::Combine(::testing::ValuesIn(kScripts),
                                            ::testing::Values(Entry::Typed, Entry::Pasted), ::testing::Values(1, 2)),
                         caseName);

TEST(TextFieldTest, TextPutIntoTheFieldByTheScreenIsNeverTheFallbackGlyph) {
  HeadlessUi ui;
  char buffer[128] = {};
  copyIntoField(buffer, "/home/王小明/项目");
  ui.windowFrame([&] { textField("##Location", nullptr, buffer); });
  EXPECT_EQ(test::drawnStandIns().fallbacks, 0);
  ui.windowFrame([&] { textField("##Location", nullptr, buffer); });
  EXPECT_TRUE(test::findText("/home/王小明/项目"));
}

} // namespace
} // namespace zarn
