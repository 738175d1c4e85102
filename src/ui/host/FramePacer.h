#pragma once

#include <optional>

namespace zarn {

/// What the window system offers the pacer: the clock, and the wait for its events. The events it handles call
/// back into the pacer (`noteInput`, `requestFrame`).
class FrameEvents {
public:
  virtual ~FrameEvents() = default;
  /// Seconds on a steady clock.
  virtual double now() = 0;
  /// Handles the events that came, without waiting.
  virtual void poll() = 0;
  /// Sleeps until an event comes, a worker asks for a frame or `deadline` passes (never without one), then handles
  /// the events that came. May return early for no reason.
  virtual void wait(std::optional<double> deadline) = 0;
  /// Whether a worker asked for a frame that has not yet begun. Looked at, not taken: a request that stays
  /// pending keeps the workers' next ones from ending the wait again.
  virtual bool wakePending() = 0;
  /// Whether the window can be seen (not minimised).
  virtual bool visible() = 0;
};

/// Decides when the next frame begins. Frames come at display rate while the person interacts, at a slower pace
/// while only an animation or what workers publish moves, and not at all otherwise: then the window sleeps until
/// an event or a worker's request. A worker's request ends that rest, but never brings a frame sooner than the
/// pace allows: a download publishing a thousand times a second gets the animation's frames, no more.
class FramePacer {
public:
  /// Frame interval while the person interacts; vsync cannot be relied on for pacing (it does nothing under a
  /// virtual display).
  static constexpr double kInputFrameSeconds = 1.0 / 60.0;
  /// Frame interval while only an animation or published progress moves: enough to read as motion; every frame
  /// beyond that costs a software renderer as much as one that shows something new.
  static constexpr double kAnimationFrameSeconds = 1.0 / 20.0;
  /// How long after the last input frames stay at the input's pace: hover and press states settle over a few
  /// frames after the mouse stops.
  static constexpr double kInputSettleSeconds = 0.5;

  /// What a frame left for the ones after it.
  struct FrameOutcome {
    /// Something on screen moves by itself.
    bool animating = false;
    /// The frame differed from the one before: what changed while it was built (a picker's answer, a page chosen)
    /// shows only in the next one.
    bool changed = false;
    /// The frame took input.
    bool tookInput = false;
    /// The next frame must come at once (input held back for it, a frame drawn only in part).
    bool nextAtOnce = false;
    /// Dear ImGui has yet to show what was asked of it (a popup opened, a focus moved), which it does only in a
    /// later frame: the next comes at once, for a few frames in a row at most.
    bool answerOwed = false;
  };

  explicit FramePacer(double now) : lastFrame_(now) {}

  /// Input came (a key, the pointer, a resize): frames keep the input's pace for a while.
  void noteInput(double now);
  /// The next frame comes at once (an expose, a request to close).
  void requestFrame() { frameNow_ = true; }

  /// Returns when the next frame is due, handling the events meanwhile.
  void waitForNextFrame(FrameEvents& events);
  /// The frame begins; returns the seconds since the one before.
  double frameStarted(double now);
  /// The frame ended at `now` with `outcome`.
  void frameEnded(double now, const FrameOutcome& outcome);

  /// When the next frame is due, given what is pending; none while nothing is (the window rests).
  std::optional<double> nextFrameAt(double now, bool wakePending, bool visible) const;

private:
  double lastFrame_;
  double activeUntil_ = 0.0;
  bool frameNow_ = false;
  bool inputArrived_ = false;
  bool animating_ = false;
  bool changed_ = false;
  /// Frames in a row that ended owing an answer.
  int owingFrames_ = 0;
};

} // namespace zarn
