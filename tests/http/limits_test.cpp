// The server's own limits as tables: connections per address, with those a
// student's token vouches for counted apart, and the one budget of all
// unfinished request bodies, the oldest dropped first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/body_budget.h"
#include "http/connections.h"

namespace qintara::http {
namespace {

TEST(ConnectionTable, ConnectionsATokenVouchesForCountApartAndMakeRoomBesideThem) {
  auto table = std::make_shared<ConnectionTable>(ConnectionLimits{.perPeer = 2, .perSeat = 2, .total = 100});
  const auto lab = asio::ip::make_address("198.51.100.7");
  std::vector<ConnectionLease> open;
  for (int i = 0; i < 2; ++i) open.push_back(*table->admit(lab));
  EXPECT_FALSE(table->admit(lab)) << "two anonymous connections are the address's cap";
  EXPECT_TRUE(table->admit(asio::ip::make_address("198.51.100.8"))) << "another address has its own";

  // A vouched connection leaves the anonymous count and makes room for one
  // more beside it: two vouched, so four anonymous.
  EXPECT_TRUE(open[0].vouch("tok-a"));
  EXPECT_TRUE(open[1].vouch("tok-b"));
  for (int i = 0; i < 4; ++i) open.push_back(*table->admit(lab));
  EXPECT_FALSE(table->admit(lab));
  // A token vouches for at most perSeat connections; one that vouched once
  // stays vouched.
  EXPECT_TRUE(open[2].vouch("tok-a"));
  EXPECT_FALSE(open[3].vouch("tok-a"));
  EXPECT_TRUE(open[2].vouch("tok-b"));
  EXPECT_FALSE(open[4].vouch(""));
  // Three vouched, three anonymous: room for two more anonymous ones.
  for (int i = 0; i < 2; ++i) open.push_back(*table->admit(lab));
  EXPECT_FALSE(table->admit(lab));
  // Closing gives every count back.
  open.clear();
  EXPECT_EQ(table->openConnections(), 0);
  for (int i = 0; i < 2; ++i) open.push_back(*table->admit(lab));
  EXPECT_FALSE(table->admit(lab));
}

TEST(ConnectionTable, TheTeacherMachineHasNoPerAddressCapButTheReserveAboveTheTotal) {
  auto table = std::make_shared<ConnectionTable>(ConnectionLimits{.perPeer = 1, .perSeat = 1, .total = 3, .loopbackReserve = 2});
  const auto loopback = asio::ip::make_address("127.0.0.1");
  std::vector<ConnectionLease> open;
  for (int i = 0; i < 3; ++i) open.push_back(*table->admit(asio::ip::make_address("198.51.100." + std::to_string(i))));
  EXPECT_FALSE(table->admit(asio::ip::make_address("198.51.100.9"))) << "the total is reached";
  for (int i = 0; i < 2; ++i) open.push_back(*table->admit(loopback));
  EXPECT_FALSE(table->admit(loopback));
  EXPECT_TRUE(open.back().vouch("tok"));
}

TEST(BodyBudget, TheOldestBodiesAreDroppedFirstTheTeacherMachinesLast) {
  auto budget = std::make_shared<BodyBudget>(100);
  std::vector<std::string> dropped;
  const auto open = [&](const std::string& name, bool teacherMachine) {
    return budget->open(teacherMachine, [&dropped, name] { dropped.push_back(name); });
  };
  BodyClaim t = open("t", true), a = open("a", false), b = open("b", false), c = open("c", false);
  EXPECT_TRUE(t.resize(30));
  EXPECT_TRUE(a.resize(30));
  EXPECT_TRUE(b.resize(30));
  EXPECT_TRUE(c.resize(30));
  EXPECT_EQ(dropped, std::vector<std::string>{"a"}) << "the oldest body but the teacher machine's";
  EXPECT_FALSE(a.resize(40)) << "a dropped body stays dropped";
  b.release();
  EXPECT_TRUE(c.resize(70));
  EXPECT_EQ(budget->heldBytes(), 100u);
  BodyClaim d = open("d", false);
  EXPECT_TRUE(d.resize(10));
  EXPECT_EQ(dropped, (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(t.resize(95));
  EXPECT_EQ(dropped, (std::vector<std::string>{"a", "c", "d"}));
  // Nothing else left to drop: the growing body itself goes, and is told by
  // its own answer rather than its callback.
  EXPECT_FALSE(t.resize(120));
  EXPECT_EQ(dropped.size(), 3u);
  EXPECT_EQ(budget->heldBytes(), 0u);
}

}  // namespace
}  // namespace qintara::http
