// Flow control: the confirmation protocol, the market phases as the teacher
// drives them, the pause with its frozen countdown, the class countdown and
// the broadcast notice.
#include "teacher_fixture.h"

namespace qintara {
namespace {

// Extends TeacherTest with one setup helper. Tests that call it wrap the call in
// ASSERT_NO_FATAL_FAILURE, because an ASSERT failing inside a void helper returns only from the
// helper and would let the test carry on.
class FlowTest : public TeacherTest {
 protected:
  // Two companies ready in stage 3 of the first period, and the market opened.
  void openMarketForTwoCompanies() {
    addCompany("甲");
    addCompany("乙");
    // Before any market has opened, next_period needs no force, so this first call simply opens
    // period 1.
    ASSERT_TRUE(run({{"cmd", "next_period"}}).ok);
    // Stages are set straight on the game so start_market finds no registered company left at
    // stage 1 or 2 and opens without asking for force.
    for (auto& c : game().companies) c.stage = 3;
    ASSERT_TRUE(run({{"cmd", "start_market"}}).ok);
  }
};

// The first call advances without a question because no market has been opened. The second finds
// an unsettled period and must be resent with force, which settles the period before advancing.
TEST_F(TeacherTest, NextPeriodAsksBeforeSettlingAnOpenMarket) {
  addCompany("甲");
  Outcome first = run({{"cmd", "next_period"}});
  ASSERT_TRUE(first.ok) << "no question before the first period";
  EXPECT_EQ(first.msg, "已进入 第1年");
  EXPECT_EQ(game().year, 1);
  EXPECT_EQ(game().marketPhase, MarketPhase::kIdle);

  // A confirmation request leaves version and year untouched. Only the needConfirm flag in extra
  // tells the client to ask and then resend with force.
  const int64_t version = game().version;
  Outcome ask = run({{"cmd", "next_period"}});
  EXPECT_FALSE(ask.ok);
  EXPECT_EQ(ask.msg, "本期市场尚未完成结算，直接开启下一期将自动按当前状态结算本期损益以保证账目平衡，确认继续吗？");
  EXPECT_EQ(ask.extra, Json({{"needConfirm", true}}));
  EXPECT_EQ(game().version, version);
  EXPECT_EQ(game().year, 1);

  Outcome forced = run({{"cmd", "next_period"}, {"force", true}});
  ASSERT_TRUE(forced.ok);
  EXPECT_EQ(forced.msg, "已进入 第2年");
  EXPECT_EQ(game().companies[0].history.size(), 1u) << "the first period was settled before advancing";
}

// Before period 1, start_market refuses outright. After that, the lagging list holds only
// registered, non-bankrupt companies below stage 3. 乙 at stage 2 is named, while bankrupt 丙 and
// unregistered 戊 are not. 丁 joins the list once it is dropped to stage 1.
TEST_F(TeacherTest, StartMarketNamesOnlyActiveLaggingCompanies) {
  EXPECT_EQ(run({{"cmd", "start_market"}}).msg, "请先开启第 1 期");
  ASSERT_TRUE(run({{"cmd", "next_period"}}).ok);
  const int32_t lagging = addCompany("乙").id;
  company(lagging).stage = 2;
  Company& broke = addCompany("丙");
  broke.stage = 1;
  broke.bankrupt = true;
  const int32_t ready = addCompany("丁").id;
  company(ready).stage = 3;
  addCompany("戊").registered = false;

  Outcome ask = run({{"cmd", "start_market"}});
  EXPECT_FALSE(ask.ok);
  EXPECT_EQ(ask.msg, "仍有 1 家企业停留在阶段1/2（乙），确认要强制开盘吗？");
  EXPECT_EQ(ask.extra["needConfirm"], true);
  company(ready).stage = 1;
  EXPECT_EQ(run({{"cmd", "start_market"}}).msg, "仍有 2 家企业停留在阶段1/2（乙、丁），确认要强制开盘吗？");
  EXPECT_EQ(game().marketPhase, MarketPhase::kIdle);

  // Forcing opens the draft and also lifts the lagging company to stage 3.
  Outcome open = run({{"cmd", "start_market"}, {"force", true}});
  ASSERT_TRUE(open.ok);
  EXPECT_EQ(open.msg, "已开启市场【轮流挑单】");
  EXPECT_EQ(game().marketPhase, MarketPhase::kDraft);
  EXPECT_EQ(company(lagging).stage, 3);
}

// start_market succeeds once per period. In draft, bidding and closed alike, with or without
// force, it refuses and bumps no version.
TEST_F(FlowTest, StartMarketOpensTheMarketOnlyOnceAPeriod) {
  ASSERT_NO_FATAL_FAILURE(openMarketForTwoCompanies());
  ASSERT_FALSE(game().contracts.empty());
  // A booked pick in the pool lets the equality check at the end catch any rebuild or reset of the
  // pool by the refused calls.
  game().contracts[0].takenBy = game().companies[0].id;  // a pick already booked
  game().contracts[0].takenStr = "甲";
  const Json pool = game().contracts;
  const std::vector<int32_t> order = game().draftOrder;
  const int32_t picker = game().draftIdx;
  // Walks the phases in order. Draft is already current, bidding is reached with force_bidding,
  // and closed is reached with settle_market.
  for (const char* phase : {"draft", "bidding", "closed"}) {
    if (game().marketPhase != enumOf<MarketPhase>(phase)) {
      ASSERT_TRUE(run({{"cmd", std::string(phase) == "bidding" ? "force_bidding" : "settle_market"}}).ok) << phase;
    }
    ASSERT_EQ(game().marketPhase, enumOf<MarketPhase>(phase));
    for (bool force : {false, true}) {
      const int64_t version = game().version;
      Outcome again = run({{"cmd", "start_market"}, {"force", force}});
      EXPECT_FALSE(again.ok) << phase;
      EXPECT_EQ(again.msg, "本期市场已开启过，不能重复开盘") << phase;
      EXPECT_EQ(game().version, version) << phase;
      EXPECT_EQ(game().marketPhase, enumOf<MarketPhase>(phase));
    }
  }
  EXPECT_EQ(Json(game().contracts), pool) << "the contract pool and its picks are kept";
  EXPECT_EQ(game().draftOrder, order);
  EXPECT_EQ(game().draftIdx, picker);
}

// With no market open, force_bidding and skip_draft_turn still succeed and bump the version while
// leaving the phase idle. settle_market refuses instead.
TEST_F(TeacherTest, DraftBiddingAndSettlementCommandsFollowThePhase) {
  addCompany("甲").stage = 3;
  ASSERT_TRUE(run({{"cmd", "next_period"}}).ok);
  EXPECT_EQ(run({{"cmd", "settle_market"}}).msg, "当前市场尚未开盘");
  for (const char* cmd : {"force_bidding", "skip_draft_turn"}) {
    const int64_t version = game().version;
    Outcome out = run({{"cmd", cmd}});
    EXPECT_TRUE(out.ok) << cmd;
    EXPECT_EQ(out.msg, "操作成功") << cmd;
    EXPECT_EQ(game().version, version + 1) << cmd;
    EXPECT_EQ(game().marketPhase, MarketPhase::kIdle) << cmd;
  }

  ASSERT_TRUE(run({{"cmd", "start_market"}, {"force", true}}).ok);
  ASSERT_EQ(game().marketPhase, MarketPhase::kDraft);
  // A running class countdown is planted so the test can show that leaving the draft clears both
  // timer fields.
  game().timerLabel = "课堂倒计时";
  game().timerEndAt = clock->unixSeconds() + 100;
  Outcome bidding = run({{"cmd", "force_bidding"}});
  EXPECT_EQ(bidding.msg, "已进入自由竞价");
  EXPECT_EQ(game().marketPhase, MarketPhase::kBidding);
  EXPECT_EQ(game().timerLabel, "");
  EXPECT_EQ(game().timerEndAt, 0);
  EXPECT_EQ(game().marketLog.back(), "老师提前结束了轮流挑单，全班进入【尾货自由竞价】");

  // Settlement closes the market and moves the company to stage 4. A second settle gets the same
  // refusal as before opening, and next_period then proceeds without a question.
  Outcome settled = run({{"cmd", "settle_market"}});
  EXPECT_EQ(settled.msg, "市场已结算，进入第 4 阶段财务编报");
  EXPECT_EQ(game().marketPhase, MarketPhase::kClosed);
  EXPECT_EQ(game().companies[0].stage, 4);
  EXPECT_EQ(run({{"cmd", "settle_market"}}).msg, "当前市场尚未开盘");
  Outcome next = run({{"cmd", "next_period"}});
  EXPECT_TRUE(next.ok) << "no question once the market is closed";
}

// With two pickers, the first skip moves draftIdx from 0 to 1. The second skip runs past the end
// of the order and opens the bidding.
TEST_F(FlowTest, SkipDraftTurnMovesThePicker) {
  ASSERT_NO_FATAL_FAILURE(openMarketForTwoCompanies());
  ASSERT_EQ(game().draftOrder.size(), 2u);
  ASSERT_EQ(game().draftIdx, 0);
  EXPECT_EQ(run({{"cmd", "skip_draft_turn"}}).msg, "已强制跳过当前挑单小组");
  EXPECT_EQ(game().draftIdx, 1);
  ASSERT_TRUE(run({{"cmd", "skip_draft_turn"}}).ok);
  EXPECT_EQ(game().marketPhase, MarketPhase::kBidding);
}

// Pausing turns the end time into remaining seconds: 40 left gives timerPausedRem 40 and
// timerEndAt 0. The 300 seconds spent paused are not charged on resume, which sets the end to now
// plus 40.
TEST_F(TeacherTest, PauseFreezesAndResumesTheCountdown) {
  game().timerLabel = "课堂倒计时";
  game().timerEndAt = clock->unixSeconds() + 40;
  Outcome paused = run({{"cmd", "pause"}});
  EXPECT_EQ(paused.msg, "已暂停全班操作（倒计时已冻结，可放心切极域屏幕广播）");
  EXPECT_TRUE(game().paused);
  EXPECT_EQ(game().timerPausedRem, 40);
  EXPECT_EQ(game().timerEndAt, 0);
  EXPECT_EQ(game().timerLabel, "课堂倒计时");

  clock->advanceSeconds(300);
  Outcome resumed = run({{"cmd", "pause"}});
  EXPECT_EQ(resumed.msg, "已恢复全班操作与倒计时");
  EXPECT_FALSE(game().paused);
  EXPECT_EQ(game().timerEndAt, clock->unixSeconds() + 40);
  EXPECT_EQ(game().timerPausedRem, 0);

  // A countdown already 3 seconds past its end still pauses with 1 second remaining, not zero or a
  // negative value.
  game().timerEndAt = clock->unixSeconds() - 3;  // ran out, not yet cleared
  ASSERT_TRUE(run({{"cmd", "pause"}}).ok);
  EXPECT_EQ(game().timerPausedRem, 1);
  ASSERT_TRUE(run({{"cmd", "pause"}}).ok);

  // With no countdown at all, pause still turns paused on and keeps both timer fields at zero.
  game().timerLabel.clear();
  game().timerEndAt = 0;
  ASSERT_TRUE(run({{"cmd", "pause"}}).ok);
  EXPECT_TRUE(game().paused);
  EXPECT_EQ(game().timerPausedRem, 0);
  EXPECT_EQ(game().timerEndAt, 0);
}

// A blank text gets the default label. A long label is cut: the 19-character text keeps its first
// 16 characters. INT32_MAX is added to the clock without overflow, and a negative n clears the
// countdown. timerPausedRem is never touched.
TEST_F(TeacherTest, SetTimerStartsOrClearsTheClassCountdown) {
  game().timerPausedRem = 7;
  Outcome started = run({{"cmd", "set_timer"}, {"n", 60}, {"text", "   "}});
  EXPECT_EQ(started.msg, "已启动 60 秒倒计时");
  EXPECT_EQ(game().timerLabel, "课堂倒计时");
  EXPECT_EQ(game().timerEndAt, clock->unixSeconds() + 60);
  ASSERT_TRUE(run({{"cmd", "set_timer"}, {"n", 5}, {"text", "小组讨论：请在本轮结束前提交方案与报告"}}).ok);
  EXPECT_EQ(game().timerLabel, "小组讨论：请在本轮结束前提交方案");
  ASSERT_TRUE(run({{"cmd", "set_timer"}, {"n", INT32_MAX}}).ok);
  EXPECT_EQ(game().timerEndAt, clock->unixSeconds() + INT32_MAX);
  Outcome cleared = run({{"cmd", "set_timer"}, {"n", -1}});
  EXPECT_EQ(cleared.msg, "已清除倒计时");
  EXPECT_EQ(game().timerLabel, "");
  EXPECT_EQ(game().timerEndAt, 0);
  EXPECT_EQ(game().timerPausedRem, 7) << "not touched";
}

// Broadcast trims the spaces and drops the angle brackets from the text, keeps the target and
// popup flag, and stamps broadcastAt in nanoseconds. A bare broadcast clears all of these but
// still stamps the new time, and the reply reads the same either way.
TEST_F(TeacherTest, BroadcastSetsOrWithdrawsTheNotice) {
  Outcome sent = run({{"cmd", "broadcast"}, {"text", " 请<各组>注意 "}, {"compId", 9}, {"popup", true}});
  EXPECT_EQ(sent.msg, "广播已发送");
  EXPECT_EQ(game().broadcast, "请各组注意");
  EXPECT_EQ(game().broadcastTo, 9);
  EXPECT_TRUE(game().broadcastPop);
  EXPECT_EQ(game().broadcastAt, clock->unixNanos());
  clock->advanceMillis(5);
  Outcome withdrawn = run({{"cmd", "broadcast"}});
  EXPECT_EQ(withdrawn.msg, "广播已发送");
  EXPECT_EQ(game().broadcast, "");
  EXPECT_EQ(game().broadcastTo, 0);
  EXPECT_FALSE(game().broadcastPop);
  EXPECT_EQ(game().broadcastAt, clock->unixNanos());
}

// The screen's choice is part of the class: kept in its file, sent to the
// screen and the console; an unknown choice changes nothing.
TEST_F(TeacherTest, SetScreenViewHoldsTheScreenOnTheRaceOrTheFeed) {
  // Each accepted code, including the empty one for automatic, must round-trip through codeOf both
  // in memory and in the saved class file.
  const struct {
    const char* view;
    const char* msg;
  } accepted[] = {{"race", "投影大屏已切换为净资产走势图"},
                  {"board", "投影大屏已切换为实时播报与排行"},
                  {"", "投影大屏已设为自动：休市与财务编报期显示净资产走势，开盘后显示实时播报"}};
  for (const auto& a : accepted) {
    Outcome out = run({{"cmd", "set_screen_view"}, {"text", a.view}});
    EXPECT_TRUE(out.ok) << a.view;
    EXPECT_EQ(out.msg, a.msg);
    EXPECT_STREQ(codeOf(game().screenView), a.view);
    EXPECT_STREQ(codeOf(gameOnDisk().screenView), a.view);
  }
  // Race is set first so the refusal can be seen to keep it rather than fall back to automatic.
  run({{"cmd", "set_screen_view"}, {"text", "race"}});
  const int64_t version = game().version;
  Outcome refused = run({{"cmd", "set_screen_view"}, {"text", "chart"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.msg, "未知的大屏显示方式");
  EXPECT_EQ(game().screenView, ScreenView::kRace);
  EXPECT_EQ(game().version, version);
}

}  // namespace
}  // namespace qintara
