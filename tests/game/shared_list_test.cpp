#include "game/shared_list.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qintara {
namespace {

using List = SharedList<std::string>;

std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back("entry " + std::to_string(i));
  return out;
}

TEST(SharedList, ACopyKeepsItsEntriesWhileTheOriginalChangesAndStampsTellChanges) {
  List live{"a", "b", "c"};
  const List copy = live;
  EXPECT_EQ(copy.stamp(), live.stamp());

  live.push_back("d");
  live.keepLast(2);
  EXPECT_EQ(live, (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(copy, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(live.stamp(), copy.stamp());

  const uint64_t before = live.stamp();
  live.keepLast(5);  // nothing to drop: no change, no new stamp
  EXPECT_EQ(live.stamp(), before);
  live.keepLast(0);
  EXPECT_TRUE(live.empty());
  EXPECT_NE(live.stamp(), before);

  // Equal entries under different stamps still compare equal.
  EXPECT_EQ(List({"x"}), List({"x"}));
  EXPECT_TRUE(List().empty());
}

// An append copies at most the last chunk and dropping old entries copies
// none: every other entry stays where it is, shared with the copies.
TEST(SharedList, ChangesLeaveTheEntriesOfOtherChunksSharedAndInPlace) {
  constexpr size_t K = List::kChunkSize;
  List live(numbered(0, static_cast<int>(3 * K + 5)));
  const List copy = live;
  const std::string* firstOfCopy = &copy[0];
  const std::string* lastFullChunk = &copy[3 * K - 1];

  live.push_back("appended");
  EXPECT_EQ(&live[0], firstOfCopy);
  EXPECT_EQ(&live[3 * K - 1], lastFullChunk);
  EXPECT_NE(&live[3 * K], &copy[3 * K]);  // the last chunk was copied
  EXPECT_EQ(live.back(), "appended");
  EXPECT_EQ(copy.size(), 3 * K + 5);

  live.keepLast(2 * K + 1);  // from the middle of the second chunk on
  EXPECT_EQ(live.size(), 2 * K + 1);
  EXPECT_EQ(live.front(), "entry " + std::to_string(K + 5));
  EXPECT_EQ(&live[2 * K - 6], lastFullChunk);
  std::vector<std::string> expected = numbered(static_cast<int>(K + 5), static_cast<int>(3 * K + 5));
  expected.push_back("appended");
  EXPECT_EQ(live, expected);

  // Appending across chunk boundaries after a drop keeps the order.
  for (size_t i = 0; i < 2 * K; ++i) live.push_back("more " + std::to_string(i));
  live.keepLast(K + 1);
  EXPECT_EQ(live.front(), "more " + std::to_string(K - 1));
  EXPECT_EQ(live.back(), "more " + std::to_string(2 * K - 1));
  // Iterators reach an entry from its index, across chunks and the skipped start.
  const std::vector<std::string> tail(live.end() - 3, live.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"more " + std::to_string(2 * K - 3), "more " + std::to_string(2 * K - 2),
                                            "more " + std::to_string(2 * K - 1)}));
  EXPECT_EQ(live.end() - live.begin(), static_cast<std::ptrdiff_t>(K + 1));
  EXPECT_EQ(live.begin()[K], live.back());
  EXPECT_EQ(copy, numbered(0, static_cast<int>(3 * K + 5)));
}

// A save or a view tick reads its copy on another thread while requests
// append to the live list; the thread sanitizer build checks that this
// shares nothing unsafely.
TEST(SharedList, CopiesAreReadOnOtherThreadsWhileTheLiveListChanges) {
  List live;
  for (int round = 0; round < 200; ++round) {
    const List copy = live;
    std::thread reader([copy] {
      size_t bytes = 0;
      for (const std::string& line : copy) bytes += line.size();
      EXPECT_EQ(bytes, copy.size() * 4);
    });
    for (int i = 0; i < 5; ++i) {
      live.push_back("line");
      live.keepLast(50);
    }
    reader.join();
  }
  EXPECT_EQ(live.size(), 50u);
}

}  // namespace
}  // namespace qintara
