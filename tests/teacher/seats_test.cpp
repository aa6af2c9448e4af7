// Removing companies with the draft repaired around them, AI rivals, and the
// demonstration company.
#include "accounting/fifo.h"
#include "engine/draft.h"
#include "platform/pin_hash.h"
#include "teacher_fixture.h"

namespace qintara {
namespace {

// n is clamped to 1 through 5, so 0 seats one rival and 9 seats five. Names carry the id padded to
// two digits, and nextId advances by one per rival. Before period 1 a rival starts at stage 0;
// afterwards it starts at stage 1 with a snapshot for year 1.
TEST_F(TeacherTest, AddAISeatsOneToFiveRivalsNamedByTheirId) {
  game().nextId = 7;
  Outcome one = run({{"cmd", "add_ai"}, {"n", 0}});
  EXPECT_EQ(one.msg, "已添加 1 家 AI 电脑对手");
  ASSERT_EQ(game().companies.size(), 1u);
  const Company& ai = game().companies[0];
  EXPECT_EQ(ai.id, 7);
  EXPECT_EQ(ai.name, "AI竞品企业07");
  EXPECT_EQ(ai.motto, "系统智能对手");
  EXPECT_EQ(ai.mode, CompanyMode::kSolo);
  EXPECT_TRUE(ai.isAi);
  EXPECT_TRUE(ai.registered);
  EXPECT_EQ(ai.stage, 0) << "seated during preparation";
  ASSERT_TRUE(ai.members.contains(Role::kCEO));
  EXPECT_EQ(ai.members.at(Role::kCEO).name, "AI机器人");
  EXPECT_EQ(ai.members.at(Role::kCEO).pin, "");
  // The rival gets no PIN, only a 15-character token beginning ai_.
  EXPECT_EQ(ai.members.at(Role::kCEO).token.size(), 15u);
  EXPECT_EQ(ai.members.at(Role::kCEO).token.substr(0, 3), "ai_");
  EXPECT_EQ(game().nextId, 8);

  game().year = 1;
  Outcome five = run({{"cmd", "add_ai"}, {"n", 9}});
  EXPECT_EQ(five.msg, "已添加 5 家 AI 电脑对手");
  ASSERT_EQ(game().companies.size(), 6u);
  EXPECT_EQ(game().companies.back().name, "AI竞品企业12");
  EXPECT_EQ(game().companies.back().stage, 1) << "seated after the start";
  EXPECT_TRUE(game().companies.back().snapshots.contains(1));

  // Starting at INT32_MAX - 1, two rivals would push nextId past INT32_MAX, so the request is
  // refused and not even the first rival is seated.
  game().nextId = INT32_MAX - 1;
  EXPECT_FALSE(run({{"cmd", "add_ai"}, {"n", 2}}).ok) << "ids never pass the 32-bit range";
  EXPECT_EQ(game().companies.size(), 6u);
}

// Rivals seated, or a team turned into a one-person company, once the market
// has opened wait for the next period: no bid of theirs enters this market.
TEST_F(TeacherTest, CompaniesSeatedOnceTheMarketIsOpenStartNextPeriod) {
  // Once the draft is open, a new rival is parked at stage 5 with no snapshot. The stock and
  // capital given to it afterwards must not turn into a bid when bidding is forced.
  game().year = 1;
  game().half = 1;
  game().marketPhase = MarketPhase::kDraft;
  ASSERT_TRUE(run({{"cmd", "add_ai"}, {"n", 1}}).ok);
  Company& ai = game().companies.back();
  EXPECT_EQ(ai.stage, 5);
  EXPECT_TRUE(ai.snapshots.empty());
  EXPECT_EQ(ai.log.back(), "[第1年] 本期市场已开盘，本公司将从下一期开始参与经营，请等待老师开启下一期");
  EXPECT_NE(game().news.back().find("「AI竞品企业01」于本期市场开盘后成立，将从下一期开始参与经营"), std::string::npos);
  addLayer(ai.goods[Product::kP1], 3, 3);
  ai.paidInCapital += 9;
  ASSERT_TRUE(run({{"cmd", "force_bidding"}}).ok);
  EXPECT_TRUE(ai.bids.empty());

  Company& team = addCompany("甲", {"CMO"}, "trio");
  team.registered = false;
  // convert_solo in the same phase parks the team at stage 5 as well.
  ASSERT_TRUE(run({{"cmd", "convert_solo"}, {"compId", team.id}}).ok);
  EXPECT_EQ(company(team.id).stage, 5);
  EXPECT_EQ(company(team.id).log.back(), "[第1年] 本期市场已开盘，本公司将从下一期开始参与经营，请等待老师开启下一期");

  // Settlement passes over both parked companies. next_period brings them in, with the rival at
  // stage 3 and the converted company at stage 1.
  ASSERT_TRUE(run({{"cmd", "settle_market"}}).ok);
  for (const Company& c : game().companies) {
    EXPECT_TRUE(c.history.empty()) << c.name << " was in no settlement";
    EXPECT_EQ(c.stage, 5) << c.name;
  }
  ASSERT_TRUE(run({{"cmd", "next_period"}}).ok);
  EXPECT_EQ(game().companies[0].stage, 3) << "the rival plays its first period";
  EXPECT_EQ(game().companies[1].stage, 1);
}

class KickTest : public TeacherTest {
 protected:
  // Three companies stand at stage 3, with id 2 as the current picker and a draft countdown ending
  // 5 seconds from now.
  void SetUp() override {
    TeacherTest::SetUp();
    for (const char* name : {"甲", "乙", "丙"}) addCompany(name).stage = 3;
    game().year = 1;
    game().marketPhase = MarketPhase::kDraft;
    game().draftOrder = {1, 2, 3};
    game().draftIdx = 1;
    game().timerLabel = kDraftTimerLabel;
    game().timerEndAt = clock->unixSeconds() + 5;
  }
};

// After 30 seconds the old countdown has expired. Removing picker 2 leaves draftIdx at 1, which
// now points at 3, and restarts the draft timeout from now.
TEST_F(KickTest, RemovingTheCurrentPickerHandsTheTurnOn) {
  clock->advanceSeconds(30);
  Outcome out = run({{"cmd", "kick"}, {"compId", 2}});
  EXPECT_EQ(out.msg, "已移除该公司并同步清理队列");
  EXPECT_EQ(game().companies.size(), 2u);
  EXPECT_EQ(game().draftOrder, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(game().draftIdx, 1);
  EXPECT_EQ(game().marketPhase, MarketPhase::kDraft);
  EXPECT_EQ(game().timerEndAt, clock->unixSeconds() + game().rules.draftTimeoutSec) << "a fresh countdown";
}

// Removing a company ahead of the picker moves draftIdx back by one, so it still names 2 and keeps
// that picker's countdown.
TEST_F(KickTest, RemovingAnEarlierPickerKeepsTheCurrentOne) {
  const int64_t endAt = game().timerEndAt;
  ASSERT_TRUE(run({{"cmd", "kick"}, {"compId", 1}}).ok);
  EXPECT_EQ(game().draftOrder, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(game().draftIdx, 0);
  EXPECT_EQ(game().draftOrder[game().draftIdx], 2);
  EXPECT_EQ(game().timerEndAt, endAt) << "the current picker's countdown runs on";
}

// With the last picker removed nobody is left to pick, so the draft gives way to bidding and the
// draft countdown is cleared.
TEST_F(KickTest, RemovingTheLastPickerOpensTheBidding) {
  game().draftIdx = 2;
  ASSERT_TRUE(run({{"cmd", "kick"}, {"compId", 3}}).ok);
  EXPECT_EQ(game().marketPhase, MarketPhase::kBidding);
  EXPECT_EQ(game().timerLabel, "");
  EXPECT_EQ(game().timerEndAt, 0);
}

// An unknown id still reports success. In bidding, removing 1 shortens the order and draftIdx goes
// from 1 to 0, with the phase unchanged.
TEST_F(KickTest, UnknownIdRemovesNothingAndOutsideTheDraftOnlyTheOrderShrinks) {
  ASSERT_TRUE(run({{"cmd", "kick"}, {"compId", 99}}).ok);
  EXPECT_EQ(game().companies.size(), 3u);
  EXPECT_EQ(game().draftOrder.size(), 3u);
  game().marketPhase = MarketPhase::kBidding;
  ASSERT_TRUE(run({{"cmd", "kick"}, {"compId", 1}}).ok);
  EXPECT_EQ(game().draftOrder, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(game().draftIdx, 0);
  EXPECT_EQ(game().marketPhase, MarketPhase::kBidding);
}

// With two rivals already seated, demo_setup adds the demo company and one more rival to reach
// three, opens period 1, and returns the demo CEO's 24-character token with the default PIN. A
// second call hands back the same token and adds nothing.
TEST_F(TeacherTest, DemoSetupIsIdempotentAndFillsUpToThreeRivals) {
  ASSERT_TRUE(run({{"cmd", "add_ai"}, {"n", 2}}).ok);
  Outcome first = run({{"cmd", "demo_setup"}});
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.msg, "一键模拟演示环境已就绪，正在打开学生体验视角");
  const std::string token = first.extra["demoToken"];
  EXPECT_EQ(token.size(), 24u);
  EXPECT_EQ(game().companies.size(), 4u) << "the demo company and one more rival";
  EXPECT_EQ(game().year, 1) << "the first period was opened";
  const Company& demo = game().companies[2];
  EXPECT_EQ(demo.name, "示范体验企业");
  EXPECT_EQ(demo.motto, "一键试课体验号");
  EXPECT_FALSE(demo.isAi);
  EXPECT_EQ(demo.members.at(Role::kCEO).name, "体验教师");
  EXPECT_EQ(demo.members.at(Role::kCEO).token, token);
  EXPECT_TRUE(verifyPin("2468", demo.members.at(Role::kCEO).pin));
  EXPECT_EQ(gameOnDisk().companies.size(), 4u) << "saved at once";

  Outcome second = run({{"cmd", "demo_setup"}});
  EXPECT_EQ(second.extra["demoToken"], token);
  EXPECT_EQ(game().companies.size(), 4u);
  EXPECT_EQ(game().year, 1);
}

}  // namespace
}  // namespace qintara
