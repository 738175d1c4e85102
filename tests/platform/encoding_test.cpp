/*
 * Tests the byte-to-text encoders. These are lower-case hex, unpadded URL-safe Base64 both ways,
 * and random tokens built from that Base64 alphabet. Each Base64 vector is encoded and then
 * decoded back, so both directions are held to one table. The decoder must reject padding, the
 * standard-alphabet characters and lengths no byte count can produce.
 */
#include "platform/encoding.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

// Copies each char into an unsigned byte, keeping embedded NULs because the std::string carries
// its length.
std::vector<unsigned char> bytesOf(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(HexEncode, LowerCaseHighHalfFirst) {
  // Covers a zero byte, a byte with only the low nibble set, one with only the high nibble set,
  // and 0xff, so nibble order and case are both visible.
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ(hexEncode(bytes, 5), "000fa0ff5c");
  EXPECT_EQ(hexEncode(bytes, 0), "");
}

struct Base64Case {
  std::string bytes;
  std::string text;
};

class Base64UrlTest : public testing::TestWithParam<Base64Case> {};

// Round trip: the encoding must match the table exactly, with no trailing '=', and decoding the
// text must give back the original bytes.
TEST_P(Base64UrlTest, EncodesWithoutPaddingAndDecodesBack) {
  EXPECT_EQ(base64UrlEncode(bytesOf(GetParam().bytes)), GetParam().text);
  std::vector<unsigned char> decoded;
  ASSERT_TRUE(base64UrlDecode(GetParam().text, decoded));
  EXPECT_EQ(decoded, bytesOf(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64UrlTest,
                         testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg"}, Base64Case{"fo", "Zm8"},
                                         Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg"},
                                         Base64Case{"fooba", "Zm9vYmE"}, Base64Case{"foobar", "Zm9vYmFy"},
                                         Base64Case{"\xfb\xff\xbf", "-_-_"}));

TEST(Base64UrlDecode, RefusesForeignCharactersAndImpossibleLengths) {
  std::vector<unsigned char> bytes;
  // The three rejections are a padding character, a '+' from the standard alphabet, and five
  // characters. Five characters leave one 6-bit group, which cannot hold a whole byte.
  EXPECT_FALSE(base64UrlDecode("Zm9v=", bytes));
  EXPECT_FALSE(base64UrlDecode("Zm+v", bytes));
  EXPECT_FALSE(base64UrlDecode("Zm9vY", bytes));
}

TEST(RandomToken, LengthsAndAlphabet) {
  // 48 random bytes make 384 bits, and 384 / 6 gives exactly 64 characters with no remainder.
  const std::string verifier = randomToken(48);
  EXPECT_EQ(verifier.size(), 64u);
  EXPECT_EQ(verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // 16 bytes make 128 bits, and 128 / 6 is 21.33, so 22 characters without padding. The inequality
  // check relies on two 128-bit random values almost never colliding.
  EXPECT_EQ(randomToken(16).size(), 22u);
  EXPECT_EQ(randomToken(0), "");
  EXPECT_NE(randomToken(16), randomToken(16));
}

} // namespace
} // namespace zarn
