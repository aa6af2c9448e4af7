// The messages one stream writes: the whole view first, then patches of the
// keys whose text changed since this stream wrote them.
#include <gtest/gtest.h>

#include "sse/written_keys.h"

namespace qintara::testing {
namespace {

ViewText view(std::initializer_list<std::pair<const char*, const char*>> keys) {
  std::vector<KeyTextRef> texts;
  for (const auto& [key, value] : keys) texts.push_back(keyText(key, value));
  return ViewText(std::move(texts));
}

std::string text(const StreamMessage& m) { return objectText(m.keys); }

TEST(WrittenKeys, WholeFirstThenOnlyWhatChangedAndWhatWentAway) {
  WrittenKeys stream;
  StreamMessage first = stream.next(view({{"board", "[1,2]"}, {"me", "null"}, {"version", "1"}}));
  EXPECT_FALSE(first.patch);
  EXPECT_EQ(text(first), R"({"board":[1,2],"me":null,"version":1})");

  StreamMessage same = stream.next(view({{"board", "[1,2]"}, {"me", "null"}, {"version", "1"}}));
  EXPECT_TRUE(same.empty());

  StreamMessage version = stream.next(view({{"board", "[1,2]"}, {"me", "null"}, {"version", "2"}}));
  EXPECT_TRUE(version.patch);
  EXPECT_EQ(text(version), R"({"version":2})");

  StreamMessage changed = stream.next(view({{"board", "[2,1]"}, {"version", "3"}, {"lineKinds", "[]"}}));
  EXPECT_EQ(text(changed), R"({"board":[2,1],"version":3,"lineKinds":[],"$drop":["me"]})");

  StreamMessage back = stream.next(view({{"board", "[2,1]"}, {"me", "{}"}, {"version", "3"}, {"lineKinds", "[]"}}));
  EXPECT_EQ(text(back), R"({"me":{}})");
}

TEST(WrittenKeys, ReckonsAgainstWhatThisStreamWroteNotWhatItSkipped) {
  // Two streams see the same three views; the slow one skipped the middle
  // one, in which the board changed; it changed back when the notice came.
  WrittenKeys fast, slow;
  const ViewText v1 = view({{"board", "[1]"}, {"broadcast", "\"\""}});
  const ViewText v2 = view({{"board", "[2]"}, {"broadcast", "\"\""}});
  const ViewText v3 = view({{"board", "[1]"}, {"broadcast", "\"go\""}});
  fast.next(v1);
  slow.next(v1);
  EXPECT_EQ(text(fast.next(v2)), R"({"board":[2]})");
  EXPECT_EQ(text(fast.next(v3)), R"({"board":[1],"broadcast":"go"})");
  EXPECT_EQ(text(slow.next(v3)), R"({"broadcast":"go"})");
}

}  // namespace
}  // namespace qintara::testing
