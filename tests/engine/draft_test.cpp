/*
 * Tests the opening of the market's contract draft and the passing of turns: how companies are
 * ranked by advertising, with a penalty and tie-breaks; which companies are moved to stage 3 and
 * drafted; the log, news and countdown set at opening; and how turns skip companies that are gone
 * or bankrupt before the bidding round opens.
 */
#include "engine/draft.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace qintara {
namespace {

struct AdCase {
  const char* what;
  std::vector<std::tuple<int32_t, bool, int64_t>> companies;  // adSpend, adPenalty, adAt
  std::vector<int> order;                                     // expected, as indexes into companies
};

TEST(Draft, RankingByAdvertisingWithPenaltyAndTieBreaks) {
  // Both penalty rows fit a cut of one tenth, 10 to 9 and 70 to 63; at 63 apiece the penalised
  // company's lock at 10 beats the other's at 20.
  const std::vector<AdCase> cases = {
      {"higher spend first", {{3, false, 0}, {5, false, 0}, {4, false, 0}}, {1, 2, 0}},
      {"equal spend: earlier lock first", {{6, false, 900}, {6, false, 300}, {6, false, 600}}, {1, 2, 0}},
      {"equal spend, never locked: list order", {{2, false, 0}, {2, false, 0}, {2, false, 50}}, {0, 1, 2}},
      {"penalised 10 ranks as 9: behind 10, level with 9 decided by lock time",
       {{10, true, 300}, {10, false, 500}, {9, false, 200}, {9, false, 400}},
       {1, 2, 0, 3}},
      {"penalised 70 is exactly level with 63", {{63, false, 20}, {70, true, 10}}, {1, 0}},
  };
  for (const AdCase& tc : cases) {
    EngineFixture f;
    std::vector<int32_t> ids;
    for (const auto& [spend, penalty, at] : tc.companies) {
      Company& c = f.co(f.add("公司" + std::to_string(ids.size())));
      c.stage = 2;
      c.adSpend = spend;
      c.adPenalty = penalty;
      c.adAt = at;
      ids.push_back(c.id);
    }
    startMarketPhase(f.game, f.clock);
    std::vector<int32_t> expected;
    for (int i : tc.order) expected.push_back(ids[i]);
    EXPECT_EQ(f.game.draftOrder, expected) << tc.what;
    for (int32_t id : ids) {
      // Opening clears every penalty and locks every company's advertising.
      EXPECT_FALSE(f.co(id).adPenalty) << tc.what;
      EXPECT_TRUE(f.co(id).adLocked) << tc.what;
    }
  }
}

TEST(Draft, OpeningMovesLaggardsToStageThreeAndStartsTheDraft) {
  EngineFixture f;
  f.game.year = 1;
  f.game.half = 1;
  const int32_t lagging = f.add("甲");
  const int32_t reporting = f.add("乙");
  const int32_t bankrupt = f.add("丙");
  const int32_t unregistered = f.add("丁");
  f.co(lagging).stage = 1;
  f.co(reporting).stage = 4;
  f.co(bankrupt).bankrupt = true;
  f.co(unregistered).registered = false;
  f.game.timerLabel = "课堂倒计时";
  f.game.timerEndAt = 5;

  startMarketPhase(f.game, f.clock);

  EXPECT_EQ(f.co(lagging).stage, 3);
  // Being moved up records a stage-3 snapshot for the company.
  EXPECT_TRUE(f.co(lagging).snapshots.contains(3));
  // A company whose period is already closed keeps its stage and stays out.
  EXPECT_EQ(f.co(reporting).stage, 4);
  EXPECT_FALSE(f.co(reporting).snapshots.contains(3));
  EXPECT_FALSE(f.co(reporting).adLocked);
  // Only the lagging company drafts; the reporting, bankrupt and unregistered ones stay out of the
  // order.
  EXPECT_EQ(f.game.draftOrder, (std::vector<int32_t>{lagging}));
  EXPECT_EQ(f.game.draftIdx, 0);
  // Four contracts are dealt regardless of how many companies draft, as the empty class below also
  // shows.
  EXPECT_EQ(f.game.contracts.size(), 4u);
  EXPECT_EQ(f.game.marketPhase, MarketPhase::kDraft);
  EXPECT_EQ(f.game.marketLog,
            (std::vector<std::string>{"市场开盘：第一轮【轮流挑单】开始，按广告营销费排名顺位挑选定向合同。"}));
  ASSERT_FALSE(f.game.news.empty());
  EXPECT_EQ(f.game.news.back(), "22:13 市场开盘：进入【轮流挑单】环节");
  // The teacher's countdown gives way to the draft countdown.
  EXPECT_EQ(f.game.timerLabel, "挑单倒计时");
  EXPECT_EQ(f.game.timerEndAt, f.clock.unixSeconds() + 60);
}

TEST(Draft, NoTimeoutMeansNoCountdownAndAnEmptyClassStillOpens) {
  EngineFixture f;
  f.game.rules.draftTimeoutSec = 0;
  startMarketPhase(f.game, f.clock);
  EXPECT_EQ(f.game.marketPhase, MarketPhase::kDraft);
  EXPECT_TRUE(f.game.draftOrder.empty());
  EXPECT_EQ(f.game.contracts.size(), 4u);
  // A timeout of 0 means the draft has no deadline at all.
  EXPECT_EQ(f.game.timerEndAt, 0);

  f.add("甲");
  f.add("乙");
  startMarketPhase(f.game, f.clock);
  // With companies present but still no timeout, the label is left empty too.
  EXPECT_EQ(f.game.timerLabel, "");
  EXPECT_EQ(f.game.timerEndAt, 0);
}

TEST(Draft, TurnsPassOverRemovedAndBankruptCompaniesThenOpenTheBidding) {
  EngineFixture f;
  f.game.year = 1;
  const int32_t a = f.add("甲"), b = f.add("乙"), c = f.add("丙");
  startMarketPhase(f.game, f.clock);
  f.co(b).bankrupt = true;
  f.game.draftOrder.insert(f.game.draftOrder.begin() + 1, 999);  // a company removed since
  const size_t logLines = f.game.marketLog.size();

  f.clock.advanceSeconds(10);
  // The pointer skips the removed id and the bankrupt company without a log line, lands on the
  // third company and gives it a fresh 60 s.
  advanceDraftTurn(f.game, f.clock);
  EXPECT_EQ(f.game.draftOrder[f.game.draftIdx], c);
  EXPECT_EQ(f.game.marketLog.size(), logLines);
  EXPECT_EQ(f.game.timerEndAt, f.clock.unixSeconds() + 60);

  // The last company passing exhausts the order, which opens the bidding and clears the countdown.
  advanceDraftTurn(f.game, f.clock);
  EXPECT_EQ(f.game.marketPhase, MarketPhase::kBidding);
  EXPECT_EQ(f.game.timerLabel, "");
  EXPECT_EQ(f.game.timerEndAt, 0);
  EXPECT_EQ(f.game.marketLog.back(), "【轮流挑单】结束，进入第二轮【尾货自由竞价】，请对剩余成品库存提交报价。");
  EXPECT_EQ(f.game.news.back(), "22:13 进入【自由竞价】环节，请提交尾货报价");
  (void)a;
}

}  // namespace
}  // namespace qintara
