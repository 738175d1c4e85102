#include "ui/host/WindowWake.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

/// A wake connected to a counter of the window events it posts.
class WindowWakeTest : public ::testing::Test {
protected:
  void SetUp() override {
    wake.connect([this] { ++posts; });
  }

  WindowWake wake;
  int posts = 0;
};

TEST_F(WindowWakeTest, RequestsDuringAPacedWaitAreKeptForTheFrameAndWakeNothing) {
  for (int i = 0; i < 1000; ++i) wake.request();
  EXPECT_EQ(posts, 0);
  EXPECT_TRUE(wake.pending());
  EXPECT_FALSE(wake.beginRest()) << "a frame was asked for: no rest";
  EXPECT_TRUE(wake.takeRequest());
  EXPECT_FALSE(wake.pending());
}

TEST_F(WindowWakeTest, TheFirstRequestEndsARestOnceAndTheNextRestAgain) {
  ASSERT_TRUE(wake.beginRest());
  wake.request();
  wake.request();
  EXPECT_EQ(posts, 1);
  wake.endRest();
  ASSERT_TRUE(wake.takeRequest());

  // A rest that some other event ended: the requests after it wait for the frame.
  ASSERT_TRUE(wake.beginRest());
  wake.endRest();
  wake.request();
  EXPECT_EQ(posts, 1);

  ASSERT_TRUE(wake.takeRequest());
  ASSERT_TRUE(wake.beginRest());
  wake.request();
  EXPECT_EQ(posts, 2);
}

TEST_F(WindowWakeTest, ADisconnectedWindowIsNeverPostedTo) {
  ASSERT_TRUE(wake.beginRest());
  wake.disconnect();
  wake.request();
  EXPECT_EQ(posts, 0);
  EXPECT_TRUE(wake.pending());
}

} // namespace
} // namespace zarn
