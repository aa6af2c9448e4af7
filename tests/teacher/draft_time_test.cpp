// The teacher's commands for a company's draft time: more seconds per turn
// and the hold of its turn's countdown, with their refusals.
#include "engine/draft_clock.h"
#include "teacher_fixture.h"

namespace qintara {
namespace {

class DraftTimeTest : public TeacherTest {
 protected:
  // Three companies in the first period, in this draft order once the market opens.
  void SetUp() override {
    TeacherTest::SetUp();
    game().rules.draftTimeoutSec = 60;
    for (const char* name : {"甲", "乙", "丙"}) addCompany(name);
    ASSERT_TRUE(run({{"cmd", "next_period"}}).ok);
    // Ad spend falls by 10 per company, 甲 30, 乙 20 and 丙 10, in the order the companies were
    // added.
    int32_t ad = 30;
    for (auto& c : game().companies) {
      c.stage = 3;
      c.adSpend = ad;
      ad -= 10;
    }
  }
  void openMarket() { ASSERT_TRUE(run({{"cmd", "start_market"}}).ok); }
};

TEST_F(DraftTimeTest, SetsAndClearsACompanysTime) {
  // Worked number: factor 2 on the 60-second default plus 30 extra seconds gives 2 × 60 + 30 = 150
  // seconds per turn; opening the market starts 甲's turn with the end time 150 seconds ahead.
  Outcome doubled = run({{"cmd", "set_draft_time"}, {"compId", 1}, {"factor", 2}, {"n", 30}});
  EXPECT_TRUE(doubled.ok);
  EXPECT_EQ(doubled.msg, "已将「甲」的挑单时间设为每轮 150 秒");
  EXPECT_EQ(gameOnDisk().draftTimes, game().draftTimes) << "saved with the class at once";

  openMarket();
  EXPECT_EQ(game().timerEndAt, clock->unixSeconds() + 150);

  // Factor 1 with 0 extra seconds is the default, so 甲's entry is removed rather than stored.
  Outcome cleared = run({{"cmd", "set_draft_time"}, {"compId", 1}, {"factor", 1}, {"n", 0}});
  EXPECT_EQ(cleared.msg, "已恢复「甲」的默认挑单时间");
  EXPECT_TRUE(game().draftTimes.empty());

  // With no time limit in force the extension is still recorded, and the reply says so.
  game().rules.draftTimeoutSec = 0;
  EXPECT_EQ(run({{"cmd", "set_draft_time"}, {"compId", 2}, {"factor", 2}, {"n", 0}}).msg,
            "已记下「乙」的挑单加时（本班挑单目前不限时）");
}

TEST_F(DraftTimeTest, HoldsAndResumesTheTurnOfACompany) {
  openMarket();
  // Fifteen seconds into 甲's 60-second turn, holding clears the end time and keeps the 45 seconds
  // left. After 300 more seconds, resuming sets the end 45 seconds ahead again, so the held time
  // did not count.
  clock->advanceSeconds(15);
  Outcome held = run({{"cmd", "hold_draft_clock"}, {"compId", 1}});
  EXPECT_TRUE(held.ok);
  EXPECT_EQ(held.msg, "已暂停「甲」的挑单计时，恢复前不会超时");
  EXPECT_EQ(game().timerEndAt, 0);
  EXPECT_EQ(heldDraftSeconds(game()), 45);

  clock->advanceSeconds(300);
  Outcome resumed = run({{"cmd", "resume_draft_clock"}, {"compId", 1}});
  EXPECT_EQ(resumed.msg, "已恢复「甲」的挑单计时");
  EXPECT_EQ(game().timerEndAt, clock->unixSeconds() + 45);
}

TEST_F(DraftTimeTest, RefusesWhatCannotBeDone) {
  struct Case {
    const char* what;
    Json command;
    const char* msg;
  };
  // Before the market opens: a missing company, a factor outside 1 to 3, extra seconds outside 0
  // to 600, and any hold at all are refused.
  const Case beforeMarket[] = {
      {"no such company", {{"cmd", "set_draft_time"}, {"compId", 99}, {"factor", 2}}, "公司不存在"},
      {"factor 0", {{"cmd", "set_draft_time"}, {"compId", 1}, {"factor", 0}, {"n", 30}}, "挑单加时需在 0～600 秒之间，倍数为 1～3 倍"},
      {"factor 4", {{"cmd", "set_draft_time"}, {"compId", 1}, {"factor", 4}}, "挑单加时需在 0～600 秒之间，倍数为 1～3 倍"},
      {"601 s", {{"cmd", "set_draft_time"}, {"compId", 1}, {"factor", 1}, {"n", 601}}, "挑单加时需在 0～600 秒之间，倍数为 1～3 倍"},
      {"minus", {{"cmd", "set_draft_time"}, {"compId", 1}, {"factor", 1}, {"n", -5}}, "挑单加时需在 0～600 秒之间，倍数为 1～3 倍"},
      {"hold before the draft", {{"cmd", "hold_draft_clock"}, {"compId", 1}}, "只能在轮流挑单期间暂停或恢复企业的挑单计时"},
  };
  for (const Case& c : beforeMarket) {
    Outcome o = run(c.command);
    EXPECT_FALSE(o.ok) << c.what;
    EXPECT_EQ(o.msg, c.msg) << c.what;
  }
  openMarket();
  // skip_draft_turn ends 甲's turn, and 丁 is founded after the draft order was fixed.
  run({{"cmd", "skip_draft_turn"}});
  addCompany("丁");  // founded once the market is open
  const Case inDraft[] = {
      {"turn over", {{"cmd", "hold_draft_clock"}, {"compId", 1}}, "该企业本轮挑单已结束"},
      {"not in the order", {{"cmd", "hold_draft_clock"}, {"compId", 4}}, "该企业不在本轮挑单顺序中"},
      {"no such company", {{"cmd", "resume_draft_clock"}, {"compId", 99}}, "公司不存在"},
      {"resume, not held", {{"cmd", "resume_draft_clock"}, {"compId", 2}}, "该企业的挑单计时未暂停"},
  };
  for (const Case& c : inDraft) EXPECT_EQ(run(c.command).msg, c.msg) << c.what;
  // 丙 has yet to pick and can be held; a second hold on it is refused.
  ASSERT_TRUE(run({{"cmd", "hold_draft_clock"}, {"compId", 3}}).ok) << "a company still to come";
  EXPECT_EQ(run({{"cmd", "hold_draft_clock"}, {"compId", 3}}).msg, "该企业的挑单计时已暂停");
  // Once the limit is removed, holding any turn is refused.
  game().rules.draftTimeoutSec = 0;
  EXPECT_EQ(run({{"cmd", "hold_draft_clock"}, {"compId", 2}}).msg, "本班挑单不限时，无需暂停计时");
  // The hold on 丙 is kept as the one draftTimes entry; none of the refused calls added one.
  EXPECT_TRUE(game().draftTimes.size() == 1 && game().draftTimes[0].companyId == 3) << "refusals changed nothing";
}

}  // namespace
}  // namespace qintara
