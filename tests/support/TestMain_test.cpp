#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

/// A death test's child may reach exit() with any status: it is not the test program ending before its suite
/// finished. The "fast" style forks the child; the "threadsafe" style runs the whole program again to reach it.
class DeathTestExitTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, GetParam()); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

private:
  const std::string style_ = GTEST_FLAG_GET(death_test_style);
};

TEST_P(DeathTestExitTest, ChildMayExitWithSuccess) {
  EXPECT_EXIT(std::exit(EXIT_SUCCESS), ::testing::ExitedWithCode(EXIT_SUCCESS), "");
}

INSTANTIATE_TEST_SUITE_P(Styles, DeathTestExitTest, ::testing::Values("fast", "threadsafe"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

} // namespace
