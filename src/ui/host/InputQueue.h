#pragma once

#include <imgui.h>

#include <array>
#include <deque>

namespace zarn {

/// One input event as the window system reported it.
struct InputEvent {
  enum class Kind { PointerMove, PointerLeave, Button, Scroll, Key, Character, Focus };

  Kind kind = Kind::PointerMove;
  /// The pointer's position (PointerMove) or the wheel's offsets (Scroll).
  float x = 0.0f;
  float y = 0.0f;
  /// The mouse button (Button) or the key code (Key).
  int code = 0;
  /// Pressed (Button, Key) or focused (Focus).
  bool down = false;
  /// Character: the Unicode code point typed.
  unsigned int character = 0;
};

/// Hands input to Dear ImGui as it happened rather than as it stands when the frame runs. A slow frame lets a
/// press, its release and the next move pile up; read together, the click would land where the pointer went
/// next, or not at all. So each frame takes events only up to the first one that would blur an earlier one of
/// the same frame: at most one button change, moves and text after it wait, a move after a turn of the wheel
/// waits, a key that Dear ImGui acts on while it is held is seen pressed in a frame of its own. Plain typing goes
/// in as it comes, as many characters a frame as were typed.
///
/// Input also waits for what the input before it asked of the window and Dear ImGui gives only in a later frame:
/// a popup that is not yet begun or is hidden while it sizes itself, a focus moved by Tab or asked for in code.
/// The rest waits for the next frame, which the host asks for at once.
class InputQueue {
public:
  void push(const InputEvent& event) { events_.push_back(event); }
  bool empty() const { return events_.empty(); }

  /// Applies this frame's share of the events to `io`: keys, typed text, the wheel and focus go in at once, the
  /// pointer and the buttons are kept here and written by `writePointer`. False when there was none.
  /// Nothing goes in while the window owes an answer, for a few frames at most.
  bool applyFrame(ImGuiIO& io);
  /// Writes the pointer and buttons as the applied events left them. After the platform back end's new frame,
  /// which sets them from the pointer's state at this moment.
  void writePointer(ImGuiIO& io) const;

private:
  /// What the frame has taken so far.
  struct FrameShare {
    bool buttonChanged = false;
    bool pointerMoved = false;
    bool scrolled = false;
    bool textTyped = false;
    /// A key Dear ImGui acts on while it is held went down: nothing follows it in its frame.
    bool heldKeyPressed = false;
    std::array<bool, 512> keysChanged{};
  };

  bool waitsForNextFrame(const InputEvent& event, const FrameShare& share, const ImGuiIO& io) const;
  void apply(const InputEvent& event, FrameShare& share, ImGuiIO& io);
  bool anyButtonHeld() const;
  /// A key went down in this frame and is still held.
  static bool keyPressedAndHeld(const FrameShare& share, const ImGuiIO& io);
  /// Whether the window has yet to answer input it was given, and input may still wait for it.
  bool waitsForAnswer(const ImGuiContext& context);

  std::deque<InputEvent> events_;
  /// Off every window until the first move.
  ImVec2 pointer_{-FLT_MAX, -FLT_MAX};
  std::array<bool, 5> buttons_{};
  /// Frames the input has waited for the answer the window owes now.
  int answerFrames_ = 0;
};

} // namespace zarn
