// The attempt counter behind the per-address and per-seat limits: its window
// and wait, and its bounded table under a client with many addresses.
#include "types/attempt_limiter.h"

#include <gtest/gtest.h>

#include <string>

namespace qintara {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

TEST(AttemptLimiter, TheLimitWithinTheWindowStartsTheWait) {
  AttemptLimiter limiter({3, 60 * kSecond, 30 * kSecond, 16});
  limiter.count("a", 0);
  limiter.count("a", 10 * kSecond);
  EXPECT_EQ(limiter.waitLeft("a", 10 * kSecond), 0);
  // The window has passed: counting starts again.
  limiter.count("a", 61 * kSecond);
  limiter.count("a", 62 * kSecond);
  EXPECT_EQ(limiter.waitLeft("a", 62 * kSecond), 0);
  limiter.count("a", 63 * kSecond);
  EXPECT_EQ(limiter.waitLeft("a", 63 * kSecond), 30 * kSecond);
  limiter.count("a", 70 * kSecond);  // while waiting: neither shorter nor longer
  EXPECT_EQ(limiter.waitLeft("a", 80 * kSecond), 13 * kSecond);
  EXPECT_EQ(limiter.waitLeft("b", 80 * kSecond), 0);
  EXPECT_EQ(limiter.waitLeft("a", 93 * kSecond), 0);
  // After the wait a fresh window: one attempt does not wait.
  limiter.count("a", 94 * kSecond);
  EXPECT_EQ(limiter.waitLeft("a", 94 * kSecond), 0);
}

TEST(AttemptLimiter, ForgetReturnsTheLastSourcesNewestLast) {
  AttemptLimiter limiter({100, 60 * kSecond, 60 * kSecond, 16});
  for (const char* source : {"s1", "s2", "s3", "s2", "s4", "s5"}) limiter.count("seat", 0, source);
  EXPECT_EQ(limiter.forget("seat"), (std::vector<std::string>{"s3", "s2", "s4", "s5"}));
  EXPECT_TRUE(limiter.forget("seat").empty());
}

TEST(AttemptLimiter, ManyAddressesCannotGrowTheTableNorPushOutAWait) {
  AttemptLimiter limiter({2, 60 * kSecond, 600 * kSecond, 8});
  limiter.count("guesser", 0);
  limiter.count("guesser", 0);
  ASSERT_GT(limiter.waitLeft("guesser", 0), 0);
  for (int i = 0; i < 10000; ++i) limiter.count("addr" + std::to_string(i), i);
  EXPECT_LE(limiter.trackedKeys(), 8u);
  EXPECT_GT(limiter.waitLeft("guesser", 10000), 0) << "a key that waits goes last";
  // Keys whose window and wait are over make room first.
  for (int i = 0; i < 8; ++i) limiter.count("late" + std::to_string(i), 700 * kSecond);
  EXPECT_EQ(limiter.trackedKeys(), 8u);
  EXPECT_EQ(limiter.waitLeft("guesser", 700 * kSecond), 0);
}

}  // namespace
}  // namespace qintara
