// Fair draft time through the real server on its own clock: a company given
// x2 keeps its turn twice as long as the class's draftTimeoutSec, the next
// company keeps the class's time, and a company whose countdown the teacher
// holds is not skipped until the teacher resumes it.
//
// The server counts in whole Unix seconds, as this test reads the wall
// clock; the bounds below hold however late a loaded machine answers: a
// turn's deadline is its start second plus its time, its start second lies
// between the request that began it and the view that shows it, and a turn is
// skipped no earlier than its deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

constexpr int kClassSeconds = 2;

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
int64_t wholeSeconds(double wall) { return static_cast<int64_t>(wall); }

const Json& row(const Json& doc, int id) {
  for (const Json& c : doc["companies"])
    if (c["id"] == id) return c;
  static const Json none;
  return none;
}

bool logHas(const Json& doc, const std::string& text) {
  for (const Json& line : doc["marketLog"])
    if (line.get<std::string>().find(text) != std::string::npos) return true;
  return false;
}

TEST(DraftTimeStory, DoubleTimeAndAHeldTurnOnTheRealClock) {
  LiveServer server;
  EventStream desk(server.port(), "/events?role=teacher");
  auto first = desk.waitFor([](const Json& d) { return d.contains("rules"); });
  ASSERT_TRUE(first);
  Json rules = (*first)["rules"];
  rules["draftTimeoutSec"] = kClassSeconds;
  ASSERT_EQ(server.teacher({{"cmd", "update_rules"}, {"rules", rules}})["ok"], true);
  for (const char* name : {"慢读者", "普通组", "暂离组"}) {
    Json founded = server.post("/api/register", {{"action", "create_solo"}, {"personName", "法人"}, {"compName", name}}).json();
    ASSERT_EQ(founded["ok"], true) << founded;
  }
  ASSERT_EQ(server.teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);
  Json doubled = server.teacher({{"cmd", "set_draft_time"}, {"compId", 1}, {"factor", 2}, {"n", 0}});
  ASSERT_EQ(doubled["msg"], "已将「慢读者」的挑单时间设为每轮 4 秒") << doubled;

  // Nobody advertised: the draft goes in founding order.
  const double opened = wallSeconds();
  ASSERT_EQ(server.teacher({{"cmd", "start_market"}, {"force", true}})["ok"], true);
  auto turnA = desk.waitFor([](const Json& d) { return d["marketPhase"] == "draft" && d["draftIdx"] == 0; });
  ASSERT_TRUE(turnA);
  const double seenA = wallSeconds();
  const int64_t endA = (*turnA)["timerEndAt"].get<int64_t>();
  EXPECT_EQ(row(*turnA, 1)["draftTurnSec"], 2 * kClassSeconds);
  EXPECT_EQ(row(*turnA, 2)["draftTurnSec"], kClassSeconds);
  EXPECT_GE(endA, wholeSeconds(opened) + 2 * kClassSeconds);
  EXPECT_LE(endA, wholeSeconds(seenA) + 2 * kClassSeconds);

  // The third company's countdown is held before its turn comes.
  Json held = server.teacher({{"cmd", "hold_draft_clock"}, {"compId", 3}});
  ASSERT_EQ(held["ok"], true) << held;

  auto turnB = desk.waitFor([](const Json& d) { return d["draftIdx"] == 1; }, std::chrono::seconds(20));
  ASSERT_TRUE(turnB);
  const double seenB = wallSeconds();
  EXPECT_GE(seenB, static_cast<double>(endA)) << "the doubled turn lasted to its deadline";
  EXPECT_TRUE(logHas(*turnB, "[超时跳过] 慢读者 挑单超时，系统自动跳过"));
  const int64_t endB = (*turnB)["timerEndAt"].get<int64_t>();
  EXPECT_GE(endB, endA + kClassSeconds) << "the next company's turn began when the doubled one ended";
  EXPECT_LE(endB, wholeSeconds(seenB) + kClassSeconds) << "the next company keeps the class's time";

  auto turnC = desk.waitFor([](const Json& d) { return d["draftIdx"] == 2; }, std::chrono::seconds(20));
  ASSERT_TRUE(turnC);
  EXPECT_GE(wallSeconds(), static_cast<double>(endB));
  EXPECT_EQ((*turnC)["timerEndAt"], 0);
  EXPECT_EQ((*turnC)["draftHeldRem"], kClassSeconds);
  EXPECT_EQ(row(*turnC, 3)["draftHeld"], true);

  // Held, the turn outlasts its time several times over.
  auto moved = desk.waitFor([](const Json& d) { return d["draftIdx"] != 2 || d["marketPhase"] != "draft"; },
                            std::chrono::seconds(3 * kClassSeconds));
  EXPECT_FALSE(moved) << "a held turn was skipped: " << (moved ? (*moved)["marketLog"].dump() : "");

  const double resumedAt = wallSeconds();
  Json resumed = server.teacher({{"cmd", "resume_draft_clock"}, {"compId", 3}});
  ASSERT_EQ(resumed["msg"], "已恢复「暂离组」的挑单计时") << resumed;
  auto bidding = desk.waitFor([](const Json& d) { return d["marketPhase"] == "bidding"; }, std::chrono::seconds(20));
  ASSERT_TRUE(bidding);
  EXPECT_GE(wallSeconds(), resumedAt + kClassSeconds - 1) << "resumed with the time it had left";
  EXPECT_TRUE(logHas(*bidding, "[超时跳过] 暂离组 挑单超时，系统自动跳过"));
  EXPECT_EQ(row(*bidding, 3)["draftHeld"], false) << "the hold ended with the turn";
  EXPECT_EQ(row(*bidding, 1)["draftTimeFactor"], 2) << "the extra time stays for the next draft";
}

}  // namespace
}  // namespace qintara::testing
