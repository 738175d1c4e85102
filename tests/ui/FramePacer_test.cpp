#include "ui/host/FramePacer.h"
#include "ui/host/OwedAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace zarn {
namespace {

constexpr double kInput = FramePacer::kInputFrameSeconds;
constexpr double kAnimation = FramePacer::kAnimationFrameSeconds;
/// Frames are taken as starting on time when they start within this of it.
constexpr double kSlack = 1e-9;

/// A window system on a simulated clock: scripted inputs, and worker requests that behave like the window's wake
/// (a request ends the wait only when none was pending).
class SimulatedEvents final : public FrameEvents {
public:
  explicit SimulatedEvents(FramePacer& pacer) : pacer_(pacer) {}

  double now() override { return now_; }
  void poll() override { deliverUpTo(now_); }
  void wait(std::optional<double> deadline) override {
    if (!deadline) ++rests;
    // Sleeps until the next event that ends a wait, or the deadline.
    double until = deadline.value_or(kNever);
    for (const double at : wakes_) {
      if (at >= now_ && at < until && !wakePending_) until = std::min(until, at);
    }
    for (const double at : inputs_) {
      if (at >= now_ && at < until) until = std::min(until, at);
    }
    now_ = std::max(now_, until);
    deliverUpTo(now_);
  }
  bool wakePending() override { return wakePending_; }
  bool visible() override { return visibleWindow; }

  /// A worker asks for a frame at `at`; in the order they come.
  void wakeAt(double at) { wakes_.push_back(at); }
  /// The person gives input at `at`.
  void inputAt(double at) { inputs_.push_back(at); }

  /// Runs the host's loop until the clock passes `end`: each frame takes the request and ends `kFrameCost` later
  /// with the outcome `outcomeOf` gives for its number. The frames' start times.
  std::vector<double> run(double end, const std::function<FramePacer::FrameOutcome(int)>& outcomeOf) {
    // A last request after the end ends the run's final rest.
    wakeAt(end + 1.0);
    std::vector<double> starts;
    for (;;) {
      pacer_.waitForNextFrame(*this);
      if (now_ > end) return starts;
      pacer_.frameStarted(now_);
      wakePending_ = false;
      const int frame = static_cast<int>(starts.size());
      starts.push_back(now_);
      now_ += kFrameCost;
      pacer_.frameEnded(now_, outcomeOf(frame));
    }
  }

  std::vector<double> run(double end, const FramePacer::FrameOutcome& outcome) {
    return run(end, [&outcome](int) { return outcome; });
  }

  static constexpr double kFrameCost = 0.002;

  bool visibleWindow = true;
  int rests = 0;

private:
  static constexpr double kNever = 1e9;

  void deliverUpTo(double time) {
    for (; nextWake_ < wakes_.size() && wakes_[nextWake_] <= time; ++nextWake_) wakePending_ = true;
    for (; nextInput_ < inputs_.size() && inputs_[nextInput_] <= time; ++nextInput_) {
      pacer_.noteInput(inputs_[nextInput_]);
    }
  }

  FramePacer& pacer_;
  double now_ = 0.0;
  std::vector<double> wakes_;
  std::vector<double> inputs_;
  std::size_t nextWake_ = 0;
  std::size_t nextInput_ = 0;
  bool wakePending_ = false;
};

/// The shortest gap between two frames starting after `from`.
double shortestGapAfter(const std::vector<double>& starts, double from) {
  double shortest = 1e9;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    if (starts[i - 1] >= from) shortest = std::min(shortest, starts[i] - starts[i - 1]);
  }
  return shortest;
}

TEST(FramePacerTest, AStreamOfWakesYieldsFramesAtTheAnimationPace) {
  FramePacer pacer(0.0);
  SimulatedEvents events(pacer);
  // A download publishing its progress a thousand times a second for two seconds; each frame shows new progress.
  for (int i = 0; i < 2000; ++i) events.wakeAt(1.0 + i * 0.001);
  const std::vector<double> starts = events.run(3.0, FramePacer::FrameOutcome{.changed = true});

  std::vector<double> during;
  std::copy_if(starts.begin(), starts.end(), std::back_inserter(during), [](double at) { return at < 3.0; });
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(during.front(), 1.0) << "the first request meets a resting window";
  EXPECT_GE(shortestGapAfter(during, 0.0), kAnimation - kSlack);
  // Never slower either: one frame an interval, all the way through.
  EXPECT_GE(static_cast<double>(during.size()), 2.0 / kAnimation);
  EXPECT_LE(static_cast<double>(during.size()), 2.0 / kAnimation + 2.0);
}

TEST(FramePacerTest, ASingleWakeAtRestYieldsAFrameAtOnce) {
  FramePacer pacer(0.0);
  SimulatedEvents events(pacer);
  events.wakeAt(4.25);
  const std::vector<double> starts = events.run(6.0, FramePacer::FrameOutcome{});
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], 4.25);
  EXPECT_GE(events.rests, 1) << "the window waited without a time-out before the request";
}

TEST(FramePacerTest, InputTakesTheInputsPaceUntilItSettlesThenTheWindowRests) {
  FramePacer pacer(0.0);
  SimulatedEvents events(pacer);
  events.inputAt(2.0);
  const std::vector<double> starts = events.run(5.0, FramePacer::FrameOutcome{});
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.front(), 2.0);
  EXPECT_GE(shortestGapAfter(starts, 0.0), kInput - kSlack);
  // Frames follow at the input's pace while it settles, and none after.
  EXPECT_GE(static_cast<double>(starts.size()), FramePacer::kInputSettleSeconds / kInput - 1.0);
  EXPECT_LE(starts.back(), 2.0 + FramePacer::kInputSettleSeconds);
}

TEST(FramePacerTest, InputDuringAnAnimationIsTakenAtOnceAndWakesNeverOutpaceIt) {
  FramePacer pacer(0.0);
  SimulatedEvents events(pacer);
  for (int i = 0; i < 3000; ++i) events.wakeAt(i * 0.001);
  // Between two animation frames (at 0.0 and 0.05).
  events.inputAt(0.0201);
  const std::vector<double> starts = events.run(3.0, FramePacer::FrameOutcome{.animating = true, .changed = true});
  ASSERT_TRUE(std::find(starts.begin(), starts.end(), 0.0201) != starts.end());
  EXPECT_GE(shortestGapAfter(starts, 0.0), kInput - kSlack);
  // Once the input settled, back to the animation's pace despite the requests.
  EXPECT_GE(shortestGapAfter(starts, 0.0201 + FramePacer::kInputSettleSeconds + kInput), kAnimation - kSlack);
}

TEST(FramePacerTest, AMinimisedWindowTakesItsQueuedInputAtOnceButRestsDespiteItsAnimation) {
  FramePacer pacer(0.0);
  SimulatedEvents events(pacer);
  events.visibleWindow = false;
  events.inputAt(1.0);
  // The input goes in over three frames, as a batch holding a click and a move does.
  const std::vector<double> starts = events.run(2.0, [](int frame) {
    return FramePacer::FrameOutcome{.animating = true, .changed = true, .tookInput = true, .nextAtOnce = frame < 2};
  });
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_NEAR(starts.back() - starts.front(), 2 * SimulatedEvents::kFrameCost, kSlack);
  EXPECT_GE(events.rests, 1);
}

TEST(FramePacerTest, AnAnswerOwedBringsTheNextFramesAtOnceForAFewFramesAtMost) {
  // A worker's result opens a dialog at rest: Dear ImGui shows it only in a later frame, which no event brings.
  for (const int owedFrames : {1, 2, 100}) {
    FramePacer pacer(0.0);
    SimulatedEvents events(pacer);
    events.wakeAt(1.0);
    const std::vector<double> starts = events.run(5.0, [owedFrames](int frame) {
      return FramePacer::FrameOutcome{.changed = frame == 0, .answerOwed = frame < owedFrames};
    });
    const std::size_t atOnce = static_cast<std::size_t>(std::min(owedFrames, kMostAnswerFrames));
    ASSERT_GE(starts.size(), atOnce + 1) << owedFrames;
    for (std::size_t i = 1; i <= atOnce; ++i) {
      EXPECT_NEAR(starts[i] - starts[i - 1], SimulatedEvents::kFrameCost, kSlack) << owedFrames << " frame " << i;
    }
    EXPECT_LE(starts.size(), atOnce + 2) << "then the window rests: " << owedFrames;
  }
}

} // namespace
} // namespace zarn
