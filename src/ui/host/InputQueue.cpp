#include "ui/host/InputQueue.h"

#include "ui/host/OwedAnswer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstddef>

namespace zarn {
namespace {

/// Keys that Dear ImGui acts on while they are held (a text field, the focus, a popup): their order relative to
/// the typed characters matters, since a field takes a frame's characters before its keys.
constexpr int kEditingKeys[] = {
    GLFW_KEY_TAB,      GLFW_KEY_LEFT,      GLFW_KEY_RIGHT, GLFW_KEY_UP,     GLFW_KEY_DOWN,
    GLFW_KEY_PAGE_UP,  GLFW_KEY_PAGE_DOWN, GLFW_KEY_HOME,  GLFW_KEY_END,    GLFW_KEY_INSERT,
    GLFW_KEY_DELETE,   GLFW_KEY_BACKSPACE, GLFW_KEY_ENTER, GLFW_KEY_ESCAPE, GLFW_KEY_KP_ENTER,
};

bool validKey(int key, const ImGuiIO& io) {
  return key >= 0 && static_cast<std::size_t>(key) < std::size(io.KeysDown);
}

/// A key press that Dear ImGui acts on while the key is held: an editing key, or a shortcut (anything with Control
/// or Super held). Other keys only bring their characters.
bool actsWhileHeld(int key, const ImGuiIO& io) {
  return io.KeyCtrl || io.KeySuper ||
         std::find(std::begin(kEditingKeys), std::end(kEditingKeys), key) != std::end(kEditingKeys);
}

bool isShortcutModifier(int key) {
  return key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_RIGHT_CONTROL || key == GLFW_KEY_LEFT_SUPER ||
         key == GLFW_KEY_RIGHT_SUPER;
}

/// Modifiers as the keys stand, which the window system's own modifier flags (taken before the event) are not.
void updateModifiers(ImGuiIO& io) {
  io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}

} // namespace

bool InputQueue::applyFrame(ImGuiIO& io) {
  if (waitsForAnswer(*ImGui::GetCurrentContext())) return false;
  FrameShare share;
  bool applied = false;
  while (!events_.empty() && !waitsForNextFrame(events_.front(), share, io)) {
    apply(events_.front(), share, io);
    events_.pop_front();
    applied = true;
  }
  return applied;
}

void InputQueue::writePointer(ImGuiIO& io) const {
  io.MousePos = pointer_;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    io.MouseDown[i] = buttons_[i];
  }
}

bool InputQueue::waitsForAnswer(const ImGuiContext& g) {
  // The text typed in a frame that moves the focus is dropped, and a click before a popup shows lands outside it.
  const bool owed = windowOwesAnswer(g);
  if (!owed) {
    answerFrames_ = 0;
    return false;
  }
  if (events_.empty() || answerFrames_ >= kMostAnswerFrames) return false;
  ++answerFrames_;
  return true;
}

bool InputQueue::waitsForNextFrame(const InputEvent& event, const FrameShare& share, const ImGuiIO& io) const {
  // Nothing may follow a button change or a key Dear ImGui acts on in their frame: Dear ImGui reads the pointer
  // and the keys as they stand at the end of the batch, so the change would be taken where the pointer went next,
  // with text meant for what the click focuses, or released before it was seen.
  if (share.buttonChanged || share.heldKeyPressed) return true;
  switch (event.kind) {
  case InputEvent::Kind::Button:
    // Text typed before the click belongs to the field the click leaves; a release after a drag shows the drag.
    return share.textTyped || (share.pointerMoved && anyButtonHeld());
  case InputEvent::Kind::Key: {
    if (!validKey(event.code, io) || io.KeysDown[event.code] == event.down || !event.down) return false;
    const auto key = static_cast<std::size_t>(event.code);
    // A shortcut's modifier would turn a key just pressed for its character into that shortcut.
    if (isShortcutModifier(event.code)) return keyPressedAndHeld(share, io);
    // A field takes the frame's text before its keys; a key released earlier in the frame would not be seen
    // pressed again.
    return actsWhileHeld(event.code, io) && (share.textTyped || share.keysChanged[key]);
  }
  case InputEvent::Kind::Character:
  case InputEvent::Kind::Scroll:
  case InputEvent::Kind::Focus:
    return false;
  case InputEvent::Kind::PointerMove:
  case InputEvent::Kind::PointerLeave:
    // The wheel turns what is under the pointer as the frame sees it.
    return share.scrolled;
  }
  return false;
}

void InputQueue::apply(const InputEvent& event, FrameShare& share, ImGuiIO& io) {
  switch (event.kind) {
  case InputEvent::Kind::PointerMove:
    pointer_ = ImVec2(event.x, event.y);
    share.pointerMoved = true;
    break;
  case InputEvent::Kind::PointerLeave:
    // A held button keeps the pointer's last place: the drag goes on outside the window.
    if (!anyButtonHeld()) pointer_ = ImVec2(-FLT_MAX, -FLT_MAX);
    share.pointerMoved = true;
    break;
  case InputEvent::Kind::Button:
    if (event.code < 0 || static_cast<std::size_t>(event.code) >= buttons_.size()) break;
    share.buttonChanged = buttons_[static_cast<std::size_t>(event.code)] != event.down;
    buttons_[static_cast<std::size_t>(event.code)] = event.down;
    break;
  case InputEvent::Kind::Scroll:
    io.MouseWheelH += event.x;
    io.MouseWheel += event.y;
    share.scrolled = true;
    break;
  case InputEvent::Kind::Key:
    if (!validKey(event.code, io) || io.KeysDown[event.code] == event.down) break;
    if (event.down && actsWhileHeld(event.code, io)) share.heldKeyPressed = true;
    share.keysChanged[static_cast<std::size_t>(event.code)] = true;
    io.KeysDown[event.code] = event.down;
    updateModifiers(io);
    break;
  case InputEvent::Kind::Character:
    io.AddInputCharacter(event.character);
    share.textTyped = true;
    break;
  case InputEvent::Kind::Focus:
    io.AddFocusEvent(event.down);
    break;
  }
}

bool InputQueue::keyPressedAndHeld(const FrameShare& share, const ImGuiIO& io) {
  for (std::size_t key = 0; key < share.keysChanged.size(); ++key) {
    if (share.keysChanged[key] && io.KeysDown[key]) return true;
  }
  return false;
}

bool InputQueue::anyButtonHeld() const {
  return std::any_of(buttons_.begin(), buttons_.end(), [](bool held) { return held; });
}

} // namespace zarn
