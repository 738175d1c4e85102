#include "ui/Initials.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

struct Case {
  const char* name;
  const char* initials;
};

class InitialsTest : public ::testing::TestWithParam<Case> {};

TEST_P(InitialsTest, TakesTheFirstCharacterOfTheFirstTwoWords) {
  EXPECT_EQ(nameInitials(GetParam().name), GetParam().initials);
}

INSTANTIATE_TEST_SUITE_P(Names, InitialsTest,
                         ::testing::Values(Case{"amber fox", "AF"}, Case{"amber", "A"},
                                           Case{"  amber   fox  owl ", "AF"}, Case{"Developer", "D"},
                                           Case{"   ", "?"}, Case{"", "?"},
                                           Case{"\xC3\x89lodie martin", "\xC3\x89M"}, // É kept whole
                                           Case{"\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0 ivanova", "\xD0\xB0I"},
                                           Case{"amber\tfox", "A"}, Case{"1st place", "1P"},
                                           // A cut-off lead byte alone, not the letter after it.
                                           Case{"\xD7x y", "\xD7Y"}, Case{"\xE2\x82 y", "\xE2\x82Y"}));

} // namespace
} // namespace zarn
