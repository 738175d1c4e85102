/*
 * Runs nameInitials over a table of names. The cases cover single and repeated spaces, tabs that
 * do not split words, blank input giving "?", digits, and multi-byte or cut-off first characters
 * copied whole. ASCII letters come back uppercased, while bytes outside ASCII are copied
 * unchanged.
 */
#include "ui/Initials.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

struct InitialsCase {
  const char* name;
  const char* initials;
};

class InitialsTest : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(InitialsTest, TakesTheFirstCharacterOfTheFirstTwoWords) {
  // Each case is compared exactly against its expected string, byte for byte.
  EXPECT_EQ(nameInitials(GetParam().name), GetParam().initials);
}

INSTANTIATE_TEST_SUITE_P(Names, InitialsTest,
                         ::testing::Values(InitialsCase{"amber fox", "AF"}, InitialsCase{"amber", "A"},
                                           InitialsCase{"  amber   fox  owl ", "AF"}, InitialsCase{"Developer", "D"},
                                           InitialsCase{"   ", "?"}, InitialsCase{"", "?"},
                                           InitialsCase{"\xC3\x89lodie martin", "\xC3\x89M"}, // É kept whole
                                           InitialsCase{"\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0 ivanova", "\xD0\xB0I"},
                                           InitialsCase{"amber\tfox", "A"}, InitialsCase{"1st place", "1P"},
                                           // A cut-off lead byte alone, not the letter after it.
                                           InitialsCase{"\xD7x y", "\xD7Y"},
                                           InitialsCase{"\xE2\x82 y", "\xE2\x82Y"}));

} // namespace
} // namespace zarn
