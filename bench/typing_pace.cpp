// Typing into a text field while every frame takes 150 ms: 40 characters typed at 30 a second, each key held
// 20 ms (up before the next goes down) or 80 ms (the next goes down first). Prints how many frames and how long after the first
// key the field holds all of them, through the host's input queue and, for reference in the same run, with every
// event handed to Dear ImGui as it comes (as the platform back end's own callbacks do), and their ratio.
// Aim: the queue no slower than the reference. The clock is simulated: the figures do not depend on the machine.
#include "ui/host/InputQueue.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kTyped = "the quick brown fox jumps over a lazy do";
constexpr double kKeysPerSecond = 30.0;
constexpr double kKeyHeldSeconds[] = {0.02, 0.08};
constexpr double kFrameSeconds = 0.150;
constexpr int kMostFrames = 1000;

struct TimedEvent {
  double at = 0.0;
  zarn::InputEvent event;
};

int keyFor(char c) { return c == ' ' ? GLFW_KEY_SPACE : GLFW_KEY_A + (c - 'a'); }

/// The key presses, characters and releases of `kTyped`, in the order the window system reports them.
std::vector<TimedEvent> typingEvents(double held) {
  using Kind = zarn::InputEvent::Kind;
  std::vector<TimedEvent> events;
  for (std::size_t i = 0; i < std::strlen(kTyped); ++i) {
    const double down = static_cast<double>(i) / kKeysPerSecond;
    const int code = keyFor(kTyped[i]);
    events.push_back({down, {.kind = Kind::Key, .code = code, .down = true}});
    events.push_back({down, {.kind = Kind::Character, .character = static_cast<unsigned char>(kTyped[i])}});
    events.push_back({down + held, {.kind = Kind::Key, .code = code, .down = false}});
  }
  std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.at < b.at; });
  return events;
}

/// Every event applied to Dear ImGui at once, as the back end's callbacks do while the window system is read.
void applyAsItComes(const zarn::InputEvent& event, ImGuiIO& io) {
  if (event.kind == zarn::InputEvent::Kind::Key) io.KeysDown[event.code] = event.down;
  if (event.kind == zarn::InputEvent::Kind::Character) io.AddInputCharacter(event.character);
}

struct Result {
  int frames = 0;
  double seconds = 0.0;
};

/// Frames of `kFrameSeconds` each from the first key on; each frame reads what arrived up to its start and hands
/// it over through `feed`. The frames until the field holds the whole text, and the time at the end of the last.
Result typeInto(double held, const std::function<void(const TimedEvent&)>& arrive,
                const std::function<void(ImGuiIO&)>& feed) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(800, 600);
  io.DeltaTime = static_cast<float>(kFrameSeconds);
  io.ConfigInputTextCursorBlink = false;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
  // The platform back end's key map.
  const std::pair<ImGuiKey_, int> keyMap[] = {
      {ImGuiKey_Tab, GLFW_KEY_TAB},         {ImGuiKey_LeftArrow, GLFW_KEY_LEFT}, {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},
      {ImGuiKey_Backspace, GLFW_KEY_BACKSPACE}, {ImGuiKey_Space, GLFW_KEY_SPACE}, {ImGuiKey_Enter, GLFW_KEY_ENTER},
      {ImGuiKey_Escape, GLFW_KEY_ESCAPE},   {ImGuiKey_A, GLFW_KEY_A},            {ImGuiKey_V, GLFW_KEY_V},
  };
  for (const auto& [imguiKey, glfwKey] : keyMap) io.KeyMap[imguiKey] = glfwKey;

  char text[128] = {};
  bool focus = true;
  const auto drawFrame = [&] {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##typing", nullptr, ImGuiWindowFlags_NoDecoration);
    if (focus) ImGui::SetKeyboardFocusHere();
    focus = false;
    ImGui::InputText("##name", text, sizeof text);
    ImGui::End();
    ImGui::Render();
  };
  // The field has the focus before the first key.
  drawFrame();
  drawFrame();

  const std::vector<TimedEvent> events = typingEvents(held);
  std::size_t arrived = 0;
  Result result;
  for (int frame = 1; frame <= kMostFrames && std::strcmp(text, kTyped) != 0; ++frame) {
    const double start = (frame - 1) * kFrameSeconds;
    for (; arrived < events.size() && events[arrived].at <= start; ++arrived) arrive(events[arrived]);
    feed(io);
    drawFrame();
    result = {frame, start + kFrameSeconds};
  }
  ImGui::DestroyContext(context);
  return result;
}

/// The reference and the queue with keys held `held` seconds; whether the queue met the aim.
bool compare(double held) {
  std::vector<zarn::InputEvent> pending;
  const Result reference = typeInto(held, [&](const TimedEvent& timed) { pending.push_back(timed.event); },
                                    [&](ImGuiIO& io) {
                                      for (const zarn::InputEvent& event : pending) applyAsItComes(event, io);
                                      pending.clear();
                                    });
  zarn::InputQueue queue;
  const Result queued = typeInto(held, [&](const TimedEvent& timed) { queue.push(timed.event); },
                                 [&](ImGuiIO& io) {
                                   queue.applyFrame(io);
                                   queue.writePointer(io);
                                 });
  const double ratio = queued.seconds / reference.seconds;
  std::printf("keys held %.0f ms\n", held * 1000.0);
  std::printf("  reference (every event as it comes): %3d frames, %.2f s after the first key\n", reference.frames,
              reference.seconds);
  std::printf("  input queue:                         %3d frames, %.2f s after the first key\n", queued.frames,
              queued.seconds);
  std::printf("  ratio queue / reference: %.2f (aim <= 1.00: %s)\n", ratio, ratio <= 1.0 ? "met" : "MISSED");
  return ratio <= 1.0;
}

} // namespace

int main() {
  std::printf("%zu characters typed at %.0f a second, frames of %.0f ms\n", std::strlen(kTyped), kKeysPerSecond,
              kFrameSeconds * 1000.0);
  bool met = true;
  for (const double held : kKeyHeldSeconds) met = compare(held) && met;
  return met ? 0 : 1;
}
