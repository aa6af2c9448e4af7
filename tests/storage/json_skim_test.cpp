/*
 * Tests two skimmers that cut JSON text into slices without decoding any value. skimListElements
 * gives each top-level element of one array, and skimObjectMembers gives each member's key and
 * value as raw text. Both return an empty optional unless the input is exactly one well-formed
 * container. A trailing comma, extra text or mismatched brackets all count as not well-formed.
 */
#include "storage/json_skim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qintara {
namespace {

TEST(JsonSkim, ListElementsAreSlicesOfTheText) {
  struct Case {
    std::string text;
    std::vector<std::string> elements;
  } cases[] = {
      {"[]", {}},
      {" [ ] \n", {}},
      {"[1,true, null ,\"a\"]", {"1", "true", "null", "\"a\""}},
      // Brackets, quotes and backslashes inside strings do not count.
      {"[\n {\n  \"k\": \"]}\\\"[{\\\\\"\n },\n [[], {}]\n]", {"{\n  \"k\": \"]}\\\"[{\\\\\"\n }", "[[], {}]"}},
      {"[\"中文\", {\"a\": [1, {\"b\": \"c\"}]}]", {"\"中文\"", "{\"a\": [1, {\"b\": \"c\"}]}"}},
  };
  for (const Case& c : cases) {
    auto elements = skimListElements(c.text);
    ASSERT_TRUE(elements.has_value()) << c.text;
    // Whitespace around an element is trimmed, so " null " gives "null", but whitespace inside an
    // element is kept as written.
    EXPECT_EQ(std::vector<std::string>(elements->begin(), elements->end()), c.elements) << c.text;
  }
}

TEST(JsonSkim, AnythingButOneWholeListIsRefused) {
  for (const char* text : {"", "{}", "[", "[1,", "[1 2]", "[1,]", "[\"open]", "[{]", "[[}]", "[1] x", "[}", "[\"a\" : 1]"})
    EXPECT_FALSE(skimListElements(text).has_value()) << text;
}

TEST(JsonSkim, ObjectMembersKeepKeysAndValuesAsText) {
  auto members = skimObjectMembers("{ \"name\" : \"A\\\"1\", \"game\": {\"x\": [1, 2]}, \"n\": -3 }");
  ASSERT_TRUE(members.has_value());
  ASSERT_EQ(members->size(), 3u);
  // Keys keep their quotes and values keep their escapes, so callers get the text as written, not
  // decoded strings.
  EXPECT_EQ((*members)[0].key, "\"name\"");
  EXPECT_EQ((*members)[0].value, "\"A\\\"1\"");
  EXPECT_EQ((*members)[1].value, "{\"x\": [1, 2]}");
  EXPECT_EQ((*members)[2].value, "-3");
  for (const char* text : {"[]", "{\"a\"}", "{\"a\": }", "{a: 1}", "{\"a\": 1,}", "{\"a\": 1"})
    EXPECT_FALSE(skimObjectMembers(text).has_value()) << text;
}

}  // namespace
}  // namespace qintara
