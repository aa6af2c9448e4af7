#include "types/shared_list.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qintara {
namespace {

TEST(SharedList, ACopyKeepsItsEntriesWhileTheOriginalChangesAndStampsTellChanges) {
  SharedList<std::string> live{"a", "b", "c"};
  const SharedList<std::string> copy = live;
  EXPECT_EQ(copy.stamp(), live.stamp());
  EXPECT_EQ(&copy.items(), &live.items());  // one buffer for both

  live.push_back("d");
  live.keepLast(2);
  EXPECT_EQ(live, (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(copy, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(live.stamp(), copy.stamp());

  // A list with no other copy changes in place, under a new stamp each time.
  const auto* buffer = &live.items();
  const uint64_t before = live.stamp();
  live.push_back("e");
  EXPECT_EQ(&live.items(), buffer);
  EXPECT_NE(live.stamp(), before);

  // Equal entries under different stamps still compare equal.
  EXPECT_EQ(SharedList<std::string>({"x"}), SharedList<std::string>({"x"}));
  EXPECT_TRUE(SharedList<std::string>().empty());
}

// A save reads its copy on another thread while requests append to the live
// list; the thread sanitizer build checks that this shares nothing unsafely.
TEST(SharedList, CopiesAreReadOnOtherThreadsWhileTheLiveListChanges) {
  SharedList<std::string> live;
  for (int round = 0; round < 200; ++round) {
    const SharedList<std::string> copy = live;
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
