// The attempt counter and the token buckets behind the per-address and
// per-seat limits: window and wait, burst and refill, the waits they list,
// and their bounded tables under a client with many addresses.
#include "server/attempt_limiter.h"

#include <gtest/gtest.h>

#include <string>

#include "server/token_buckets.h"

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

TEST(AttemptLimiter, ListsItsWaitsAndForgetsAKeyOrEveryKeyOfAPrefix) {
  AttemptLimiter limiter({2, 60 * kSecond, 60 * kSecond, 16});
  for (const char* key : {"1/CEO|a", "1/CEO|b", "1/CFO|a", "2/CEO|a"}) {
    EXPECT_FALSE(limiter.count(key, 0));
    EXPECT_TRUE(limiter.count(key, kSecond)) << "the second attempt starts the wait";
  }
  limiter.count("1/CMO|a", 0);  // counted, not waiting
  using Waits = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(limiter.waiting(11 * kSecond),
            (Waits{{"1/CEO|a", 50 * kSecond}, {"1/CEO|b", 50 * kSecond}, {"1/CFO|a", 50 * kSecond}, {"2/CEO|a", 50 * kSecond}}));
  limiter.forgetPrefix("1/CEO|");
  EXPECT_TRUE(limiter.forget("2/CEO|a"));
  EXPECT_FALSE(limiter.forget("2/CEO|a"));
  EXPECT_EQ(limiter.waiting(11 * kSecond), (Waits{{"1/CFO|a", 50 * kSecond}}));
}

// A key made to wait, then ten thousand other addresses: the table stays
// within its bound of eight keys, and the waiting key is the last to go.
template <class Table, class Spend>
void expectAFloodCannotPushOutAWait(Table& table, Spend spend) {
  spend(table, "flood", 0);
  spend(table, "flood", 0);
  ASSERT_GT(table.waitLeft("flood", 0), 0);
  for (int i = 0; i < 10000; ++i) spend(table, "addr" + std::to_string(i), i);
  EXPECT_LE(table.trackedKeys(), 8u);
  EXPECT_GT(table.waitLeft("flood", 10000), 0);
}

TEST(AttemptLimiter, ManyAddressesCannotGrowTheTableNorPushOutAWait) {
  AttemptLimiter limiter({2, 60 * kSecond, 600 * kSecond, 8});
  expectAFloodCannotPushOutAWait(limiter, [](auto& l, const std::string& key, int64_t now) { l.count(key, now); });
  // Keys whose window and wait are over make room first.
  for (int i = 0; i < 8; ++i) limiter.count("late" + std::to_string(i), 700 * kSecond);
  EXPECT_EQ(limiter.trackedKeys(), 8u);
  EXPECT_EQ(limiter.waitLeft("flood", 700 * kSecond), 0);
}

TEST(TokenBuckets, ABurstPassesThenOneTokenARefill) {
  TokenBuckets buckets({3, 10 * kSecond, 16});
  EXPECT_FALSE(buckets.take("a", 0));
  EXPECT_FALSE(buckets.take("a", 0));
  EXPECT_TRUE(buckets.take("a", 0)) << "the third token empties the bucket";
  EXPECT_EQ(buckets.waitLeft("a", 0), 10 * kSecond);
  EXPECT_EQ(buckets.waitLeft("a", 4 * kSecond), 6 * kSecond);
  EXPECT_FALSE(buckets.take("a", 4 * kSecond)) << "a token it does not have is not spent";
  EXPECT_EQ(buckets.waitLeft("a", 4 * kSecond), 6 * kSecond);
  EXPECT_EQ(buckets.waitLeft("b", 0), 0);
  // One token back after a refill interval; all of them after three.
  EXPECT_TRUE(buckets.take("a", 10 * kSecond));
  using Waits = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(buckets.waiting(15 * kSecond), (Waits{{"a", 5 * kSecond}}));
  EXPECT_EQ(buckets.waitLeft("a", 50 * kSecond), 0);
  EXPECT_FALSE(buckets.take("a", 50 * kSecond));
  EXPECT_FALSE(buckets.take("a", 50 * kSecond));
  EXPECT_TRUE(buckets.take("a", 50 * kSecond));
  // A refill fills it at once.
  EXPECT_TRUE(buckets.refill("a"));
  EXPECT_EQ(buckets.waitLeft("a", 50 * kSecond), 0);
  EXPECT_FALSE(buckets.refill("a"));
}

TEST(TokenBuckets, ManyAddressesCannotGrowTheTableNorPushOutAnEmptyBucket) {
  TokenBuckets buckets({2, 60 * kSecond, 8});
  expectAFloodCannotPushOutAWait(buckets, [](auto& b, const std::string& key, int64_t now) { b.take(key, now); });
}

}  // namespace
}  // namespace qintara
