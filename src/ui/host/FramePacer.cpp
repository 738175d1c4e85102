#include "ui/host/FramePacer.h"

#include "ui/host/OwedAnswer.h"

#include <algorithm>

namespace zarn {

void FramePacer::noteInput(double now) {
  activeUntil_ = std::max(activeUntil_, now + kInputSettleSeconds);
  inputArrived_ = true;
}

void FramePacer::waitForNextFrame(FrameEvents& events) {
  events.poll();
  for (;;) {
    const double now = events.now();
    const std::optional<double> due = nextFrameAt(now, events.wakePending(), events.visible());
    if (due && *due <= now) return;
    events.wait(due);
  }
}

double FramePacer::frameStarted(double now) {
  const double seconds = now - lastFrame_;
  lastFrame_ = now;
  frameNow_ = false;
  inputArrived_ = false;
  return seconds;
}

void FramePacer::frameEnded(double now, const FrameOutcome& outcome) {
  // Counted from the frame's end: what the input did may have held the frame (a picker), and its effect shows in
  // the frames after.
  if (outcome.tookInput) activeUntil_ = std::max(activeUntil_, now + kInputSettleSeconds);
  animating_ = outcome.animating;
  changed_ = outcome.changed;
  owingFrames_ = outcome.answerOwed ? owingFrames_ + 1 : 0;
  // A popup opened by a worker's result shows only in the frame after: nothing else would bring that frame.
  const bool answerDue = outcome.answerOwed && owingFrames_ <= kMostAnswerFrames;
  frameNow_ = frameNow_ || outcome.nextAtOnce || answerDue;
}

std::optional<double> FramePacer::nextFrameAt(double now, bool wakePending, bool visible) const {
  if (frameNow_) return now;
  // Input reaches even a minimised window, whose queue must not wait for the window to come back; what only
  // moves on screen waits until it can be seen.
  if (inputArrived_ || (visible && now < activeUntil_)) return lastFrame_ + kInputFrameSeconds;
  if (wakePending || (visible && (animating_ || changed_))) return lastFrame_ + kAnimationFrameSeconds;
  return std::nullopt;
}

} // namespace zarn
