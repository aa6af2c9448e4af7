// Unicode white space: what counts, and trimming at both ends.
#include "base/text.h"

#include <gtest/gtest.h>

namespace qintara {
namespace {

TEST(UnicodeSpace, TrimsEveryKindAndNothingElse) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" \t1234\r\n", "1234"},
      {"\u3000\u00a0一 二\u2003", "一 二"},
      {"\u1680\u2028\u2029\u202f\u205f\u0085x\u200a", "x"},
      {"\u3000\u3000", ""},
      {"", ""},
      {"\xe3\x80", "\xe3\x80"},          // a cut-off sequence is no space
      {"a\xe2\x80\x41", "a\xe2\x80\x41"},  // nor is a malformed one
      {"\u200bx", "\u200bx"},              // zero-width space is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(trimUnicodeSpace(c.in), c.out) << c.in;
  EXPECT_EQ(unicodeSpaceAt("\u3000x"), 3u);
  EXPECT_EQ(unicodeSpaceAt("x "), 0u);
}

}  // namespace
}  // namespace qintara
