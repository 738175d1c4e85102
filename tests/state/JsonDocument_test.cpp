/*
 * Tests two JSON helpers: jsonStringMember returns a member's whole string and an empty string for
 * any non-string or absent member, and parseJsonObject accepts only text that is one complete
 * object, allowing a leading byte order mark and surrounding whitespace.
 */
#include "state/JsonDocument.h"

#include "support/DeepJson.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(JsonStringMember, CopiesWholeStringsOnly) {
  rapidjson::Document document;
  document.Parse(R"({"a": "x\u0000y", "n": 1, "b": true, "z": null, "o": {}, "l": []})");
  ASSERT_TRUE(document.IsObject());
  // The expected string has length 3, so the copy must use the stored length rather than stop at
  // the embedded NUL.
  EXPECT_EQ(jsonStringMember(document, "a"), std::string("x\0y", 3));
  for (const char* name : {"n", "b", "z", "o", "l", "missing"}) EXPECT_EQ(jsonStringMember(document, name), "");
}

TEST(ParseJsonObject, AcceptsOnlyAWholeObject) {
  rapidjson::Document document;
  EXPECT_TRUE(parseJsonObject("\xEF\xBB\xBF {\"a\": 1} ", document));
  for (const char* text : {"", "[1]", "\"text\"", "{\"a\": 1} x", "{"}) {
    EXPECT_FALSE(parseJsonObject(text, document)) << text;
  }
}

TEST(ParseJsonObject, ADeeplyNestedTextIsNotAnObject) {
  rapidjson::Document document;
  EXPECT_FALSE(parseJsonObject(test::deeplyNestedJson(), document));
}

} // namespace
} // namespace zarn
