// Administration of one company: rollback, PIN reset, cash adjustment,
// conversion to a one-person company and the rescue from bankruptcy; lifting
// a wait of the registration desk.
#include <algorithm>
#include <filesystem>

#include "accounting/balance_sheet.h"
#include "engine/snapshots.h"
#include "platform/pin_hash.h"
#include "teacher_fixture.h"

namespace qintara {
namespace {

// No company is added in this test, so id 5 names none; each of the four commands is sent with
// every field it might read, so only the missing company is left to refuse it.
TEST_F(TeacherTest, CommandsOnAMissingCompanyAreRefused) {
  for (const char* cmd : {"rollback", "reset_pin", "adjust_cash", "convert_solo"}) {
    Outcome out = run({{"cmd", cmd}, {"compId", 5}, {"n", 10}, {"reason", "x"}, {"role", "CEO"}});
    EXPECT_FALSE(out.ok) << cmd;
    EXPECT_EQ(out.msg, "公司不存在") << cmd;
  }
  // rescue_bankrupt answers a missing company with its not-bankrupt message, not with the
  // missing-company one.
  EXPECT_EQ(run({{"cmd", "rescue_bankrupt"}, {"compId", 5}}).msg, "该公司未处于破产状态");
}

// The snapshot holds stage 1 and cash 60, while the live record moves on to stage 2 and cash 10,
// so a rollback shows up as both values coming back.
TEST_F(TeacherTest, RollbackRestoresAStageSnapshotWithinTheMarketRule) {
  game().year = 1;
  Company& c = addCompany("甲");
  c.stage = 1;
  c.cash = 60;
  saveSnapshot(c, 1);
  c.stage = 2;
  c.cash = 10;
  const int32_t id = c.id;

  Outcome done = run({{"cmd", "rollback"}, {"compId", id}, {"stage", 1}});
  EXPECT_EQ(done.msg, "已将「甲」回档至阶段1：筹资预算");
  EXPECT_EQ(company(id).cash, 60);
  EXPECT_EQ(company(id).stage, 1);

  // Stages 3 and 9 were never reached this period; stage 9 has no name, so the quoted stage in the
  // reply is empty.
  EXPECT_EQ(run({{"cmd", "rollback"}, {"compId", id}, {"stage", 3}}).msg, "该公司本期尚未到达「阶段3：营销竞标」");
  EXPECT_EQ(run({{"cmd", "rollback"}, {"compId", id}, {"stage", 9}}).msg, "该公司本期尚未到达「」");

  // In the draft phase only stage 4 is allowed: stage 2 hits the market rule, while stage 4 passes
  // it and then fails only on the not-reached check.
  game().marketPhase = MarketPhase::kDraft;
  EXPECT_EQ(run({{"cmd", "rollback"}, {"compId", id}, {"stage", 2}}).msg,
            "市场已开盘或结算，为保证全班账目一致，仅允许回档至阶段4（财务编报）");
  EXPECT_EQ(run({{"cmd", "rollback"}, {"compId", id}, {"stage", 4}}).msg, "该公司本期尚未到达「阶段4：财务编报」")
      << "stage 4 passes the market rule";
}

// Each case pairs the PIN sent with the PIN stored. Only four ASCII digits are kept as given; a
// letter, an empty value, five digits or full-width digits all fall back to 2468, checked with
// verifyPin against the CFO seat's stored value.
TEST_F(TeacherTest, ResetPinTakesFourDigitsOrTheDefault) {
  const int32_t id = addCompany("甲", {"CEO", "CFO"}, "trio").id;
  struct Case {
    const char* sent;
    const char* stored;
  } cases[] = {{"1234", "1234"}, {"12a4", "2468"}, {"", "2468"}, {"12345", "2468"}, {"１２３４", "2468"}};
  for (const auto& c : cases) {
    Outcome out = run({{"cmd", "reset_pin"}, {"compId", id}, {"role", "CFO"}, {"pin", c.sent}});
    ASSERT_TRUE(out.ok) << c.sent;
    EXPECT_EQ(out.msg, std::string("已重置 甲(CFO) 的重登口令为 ") + c.stored);
    EXPECT_TRUE(verifyPin(c.stored, company(id).members.at(Role::kCFO).pin)) << c.sent;
  }
  // Roles are matched case by case, so "cfo" fails, and a role with no member in this company
  // (CMO) gets the same refusal.
  EXPECT_EQ(run({{"cmd", "reset_pin"}, {"compId", id}, {"role", "cfo"}}).msg, "未找到该席位成员");
  EXPECT_EQ(run({{"cmd", "reset_pin"}, {"compId", id}, {"role", "CMO"}}).msg, "未找到该席位成员");
}

TEST_F(TeacherTest, ResetPinLiftsEveryWaitOnTheSeat) {
  const int32_t id = addCompany("甲", {"CEO", "CFO"}, "trio").id;
  RegistrationLimits& limits = ctx.registrationLimits;
  // A hundred wrong PINs each, CFO from one address and CEO from another, lock both seats before
  // the reset.
  for (int i = 0; i < 100; ++i) {
    limits.countWrongPin(id, "CFO", "192.0.2.8", 0);
    limits.countWrongPin(id, "CEO", "192.0.2.9", 0);
  }
  ASSERT_TRUE(limits.seatLocked(id, "CFO", 1));
  ASSERT_TRUE(run({{"cmd", "reset_pin"}, {"compId", id}, {"role", "CFO"}}).ok);
  // The seat's lock, its wait at the guessing address, and that address's
  // own wait as far as this seat goes.
  EXPECT_FALSE(limits.seatLocked(id, "CFO", 1));
  EXPECT_EQ(limits.pinWait(id, "CFO", "192.0.2.8", 1), 0);
  // The other seat, and whoever guessed at it, still wait.
  EXPECT_TRUE(limits.seatLocked(id, "CEO", 1));
  EXPECT_GT(limits.pinWait(id, "CEO", "192.0.2.9", 1), 0);
  // Address .8 only guessed at the CFO seat, yet it still waits at the CEO seat: an address's wait
  // spans seats, and the reset lifted it for the CFO seat only.
  EXPECT_GT(limits.pinWait(id, "CEO", "192.0.2.8", 1), 0) << "the guessing address waits for other seats";
}

TEST_F(TeacherTest, LiftWaitLiftsOneWaitWithoutChangingTheGame) {
  RegistrationLimits& limits = ctx.registrationLimits;
  // Ten wrong codes for each address-and-name pair give exactly two listed waits at time 1.
  for (int i = 0; i < 10; ++i) {
    limits.countWrongCode("192.0.2.8", "张三", 0);
    limits.countWrongCode("192.0.2.9", "李四", 0);
  }
  std::vector<RegistrationWait> waits = limits.waits(1);
  ASSERT_EQ(waits.size(), 2u);
  const auto lifted = std::find_if(waits.begin(), waits.end(), [](const auto& w) { return w.person == "张三"; });
  ASSERT_NE(lifted, waits.end());
  const int64_t version = game().version;
  // The wait is named by the id that waits() listed, passed in the "text" field.
  Outcome out = run({{"cmd", "lift_wait"}, {"text", lifted->id}});
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.msg, "已解除该等待");
  EXPECT_EQ(limits.codeWait("192.0.2.8", "张三", 1), 0);
  EXPECT_GT(limits.codeWait("192.0.2.9", "李四", 1), 0);
  // The console is sent the change; the class is neither marked nor saved.
  EXPECT_EQ(game().version, version);
  EXPECT_TRUE(UnsharedState::broadcastPending(ctx.state));
  EXPECT_FALSE(std::filesystem::exists(classFilePath(ctx, "c1")));
  // An id already lifted, a code id for an unknown person and a malformed id all get the same
  // already-ended reply.
  for (const std::string& gone : {lifted->id, std::string("code:nobody"), std::string("nonsense")})
    EXPECT_EQ(run({{"cmd", "lift_wait"}, {"text", gone}}).msg, "该等待已结束") << gone;
}

TEST_F(TeacherTest, AdjustCashChecksAmountAndReasonAndCoversAShortfall) {
  Company& c = addCompany("甲");
  c.cash = 10;
  const int32_t id = c.id;
  // Zero, one past each bound and INT32_MIN are all refused with the range message.
  for (int32_t bad : {0, 501, -501, INT32_MIN}) {
    EXPECT_EQ(run({{"cmd", "adjust_cash"}, {"compId", id}, {"n", bad}, {"reason", "x"}}).msg,
              "调整金额需在 -500～+500 万之间且非 0")
        << bad;
  }
  // A reason made only of spaces, quotes and angle brackets counts as no reason; cash stays at 10
  // through every refusal.
  EXPECT_EQ(run({{"cmd", "adjust_cash"}, {"compId", id}, {"n", 5}, {"reason", " \"<> "}}).msg,
            "请填写行政调整理由（将计入营业外收支）");
  EXPECT_EQ(company(id).cash, 10);

  // Worked numbers: cash 10 less a fine of 30 leaves a shortfall of 20. An emergency loan of 20
  // covers it, so cash ends at 0, liabilities at 20, and the whole 30 goes to non-operating
  // expense.
  Outcome fine = run({{"cmd", "adjust_cash"}, {"compId", id}, {"n", -30}, {"reason", "课堂纪律"}});
  EXPECT_EQ(fine.msg, "甲 资金调整 -30万");
  EXPECT_EQ(company(id).cash, 0) << "an emergency loan covered the shortfall first";
  EXPECT_EQ(totalLiabilities(company(id)), 20);
  EXPECT_EQ(company(id).ledger.nonOpExpense, 30);
  EXPECT_NE(company(id).log.back().find("老师行政资金调整 -30万（理由：课堂纪律，计入营业外收支）"), std::string::npos);

  // +500 is the upper bound itself and is accepted, taking cash from 0 to 500.
  Outcome bonus = run({{"cmd", "adjust_cash"}, {"compId", id}, {"n", 500}, {"reason", "奖励"}});
  EXPECT_EQ(bonus.msg, "甲 资金调整 +500万");
  EXPECT_EQ(company(id).cash, 500);
}

// An unregistered trio company in year 1 whose only member sits at CMO: after conversion that
// member holds the single CEO seat under its old name, and the company is registered, put at stage
// 1 and given a stage-1 snapshot.
TEST_F(TeacherTest, ConvertSoloSeatsAMemberAsCeoAndRegisters) {
  game().year = 1;
  Company& c = addCompany("甲", {"CMO"}, "trio");
  c.registered = false;
  const int32_t id = c.id;
  Outcome out = run({{"cmd", "convert_solo"}, {"compId", id}});
  EXPECT_EQ(out.msg, "已将「甲」转为一人模式");
  const Company& after = company(id);
  EXPECT_EQ(after.mode, CompanyMode::kSolo);
  ASSERT_EQ(after.members.size(), 1u);
  EXPECT_EQ(after.members.at(Role::kCEO).name, "甲CMO");
  EXPECT_EQ(after.members.at(Role::kCEO).role, Role::kCEO);
  EXPECT_TRUE(after.registered);
  EXPECT_EQ(after.stage, 1);
  EXPECT_TRUE(after.snapshots.contains(1));
  EXPECT_NE(after.log.back().find("老师已将本公司调整为【一人有限责任公司】模式，全权限归属当前成员"), std::string::npos);

  // A company with two seats already at stage 2 keeps both seats and its stage.
  const int32_t keep = addCompany("乙", {"CEO", "CFO"}, "trio").id;
  company(keep).stage = 2;
  ASSERT_TRUE(run({{"cmd", "convert_solo"}, {"compId", keep}}).ok);
  EXPECT_EQ(company(keep).members.size(), 2u) << "other seats stay";
  EXPECT_EQ(company(keep).stage, 2) << "only a stage-0 company is moved";
}

// With its lines cleared, cash 5 beside the loan gives equity -45, as the assertion checks. With
// no amount given, the rescue injects what lifts equity to 30: 30 - (-45) = 75, so cash goes 5 to
// 80, paid-in capital rises by 75 and stage 4 moves on to 5.
TEST_F(TeacherTest, RescueBankruptLiftsEquityToThirtyOrInjectsTheAmount) {
  Company& c = addCompany("甲");
  const int32_t id = c.id;
  c.lines.clear();
  c.cash = 5;
  c.loans.push_back(Loan{1, "long", 50, 10, 1, 1, 3, 1, 2});
  ASSERT_EQ(equity(c), -45);
  // Negative equity alone is not enough for this command; the bankrupt flag must be set.
  EXPECT_EQ(run({{"cmd", "rescue_bankrupt"}, {"compId", id}}).msg, "该公司未处于破产状态");
  c.bankrupt = true;
  c.stage = 4;
  const int32_t capital = c.paidInCapital;

  Outcome out = run({{"cmd", "rescue_bankrupt"}, {"compId", id}});
  EXPECT_EQ(out.msg, "已为「甲」注资 75万并解除破产");
  EXPECT_EQ(company(id).cash, 80);
  EXPECT_EQ(company(id).paidInCapital, capital + 75);
  EXPECT_EQ(equity(company(id)), 30);
  EXPECT_FALSE(company(id).bankrupt);
  EXPECT_EQ(company(id).stage, 5);
  EXPECT_NE(company(id).log.back().find("获得政府/老师纾困注资 +75万（增加实收资本），解除破产保护！"), std::string::npos);
  EXPECT_NE(game().news.back().find("「甲」获得注资 +75万，恢复经营"), std::string::npos);

  // With an explicit n, that amount is injected instead: cash 80 + 12 = 92.
  company(id).bankrupt = true;
  EXPECT_EQ(run({{"cmd", "rescue_bankrupt"}, {"compId", id}, {"n", 12}}).msg, "已为「甲」注资 12万并解除破产");
  EXPECT_EQ(company(id).cash, 92);
}

}  // namespace
}  // namespace qintara
