// The action frame: decoding, login, class-wide gates, the rate limit, the
// gate and role checks, the audit writer and the stage flow actions.
#include <gtest/gtest.h>

#include "base/text.h"

#include <climits>

#include "student_world.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

// Decoding accepts a null body and the full 32-bit range for integer fields, and ignores unknown
// keys such as "other". It refuses a number sent as text, a fraction, a value one past either
// int32 bound, a non-string strParam or action, and any body that is not an object.
TEST(ActionRequestDecoding, TypesAndRanges) {
  EXPECT_TRUE(decodeActionRequest(Json(nullptr)).ok());
  EXPECT_TRUE(decodeActionRequest(Json::parse(R"({"n":-2147483648,"term":2147483647,"other":[1]})")).ok());
  for (const char* bad : {R"({"n":"5"})", R"({"n":1.5})", R"({"n":2147483648})", R"({"n":-2147483649})",
                          R"({"action":7})", R"({"strParam":true})", R"([1])", R"("x")"})
    EXPECT_FALSE(decodeActionRequest(Json::parse(bad)).ok()) << bad;
  // strParam keeps its spaces, qtyP4 lands in offers[kP4].qty, and a term that is not sent
  // defaults to 0.
  auto r = decodeActionRequest(Json::parse(R"({"action":"buy_raw","n":3,"strParam":" r2 ","qtyP4":9})"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->strParam, " r2 ");  // used as sent
  EXPECT_EQ(r->n, 3);
  EXPECT_EQ(r->offers[Product::kP4].qty, 9);
  EXPECT_EQ(r->term, 0);
  // In a register request the pin must be a string; a JSON number is refused.
  EXPECT_FALSE(decodeRegisterRequest(Json::parse(R"({"pin":1234})")).ok());
}

// Only leading and trailing white space is removed, including the ideographic, no-break and em
// spaces. Space inside the text stays, all-space input gives an empty string, and a truncated
// UTF-8 sequence is left as it is.
TEST(ActionRequestDecoding, TrimSpaceRemovesUnicodeWhiteSpaceAtTheEndsOnly) {
  EXPECT_EQ(trimUnicodeSpace(" \t1234\r\n"), "1234");
  EXPECT_EQ(trimUnicodeSpace("\u3000\u00a01 2\u2003"), "1 2");
  EXPECT_EQ(trimUnicodeSpace("\u3000\u3000"), "");
  EXPECT_EQ(trimUnicodeSpace("甲"), "甲");
  EXPECT_EQ(trimUnicodeSpace("\xe3\x80"), "\xe3\x80");  // a cut-off sequence is no space
}

TEST(ActionFrame, ClassWideGatesInOrder) {
  StudentWorld w;
  w.addCompany("甲");
  w.game.paused = true;
  // The login message comes back even while the class is paused, so the token check runs before
  // the pause gate.
  EXPECT_EQ(w.act("", {{"action", "finish_stage1"}}).outcome.msg, "登录状态已失效，请重新登录");
  EXPECT_EQ(w.act("nobody", {{"action", "finish_stage1"}}).outcome.msg, "登录状态已失效，请重新登录");

  // Each case turns on exactly one gate, so its own message must be the one returned.
  struct Case {
    const char* what;
    void (*setup)(Game&, Company&);
    const char* msg;
  } cases[] = {
      {"unregistered", [](Game&, Company& c) { c.registered = false; }, "公司尚未完成全部董事入驻与命名"},
      {"bankrupt", [](Game&, Company& c) { c.bankrupt = true; }, "本公司已处于破产保护状态，请联系老师处理"},
      {"stage 0", [](Game&, Company& c) { c.stage = 0; }, "老师尚未宣布正式开局，请等待"},
      {"preparation", [](Game& g, Company&) { g.year = 0; }, "老师尚未宣布正式开局，请等待"},
      {"paused", [](Game& g, Company&) { g.paused = true; }, "老师已暂停全班操作，请看大屏幕"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh world so that no earlier setup leaks into the next case.
    StudentWorld fresh;
    fresh.addCompany("甲");
    c.setup(fresh.game, fresh.company(0));
    auto result = fresh.act("甲-CEO", {{"action", "finish_stage1"}});
    EXPECT_EQ(result.outcome.msg, c.msg) << c.what;
    EXPECT_FALSE(result.changed) << c.what;
    EXPECT_EQ(fresh.company(0).lastOp, 0) << c.what;  // refused before the rate limit
  }
}

TEST(ActionFrame, RateLimitIsPerCompanyAndCountsFromTheLastPassedRequest) {
  StudentWorld w;
  w.game.rules.strictRoleLock = true;
  w.addCompany("甲", 1, {"CEO", "CFO", "CMO"});
  // The clock is set to a fixed base plus atMillis, converted to nanoseconds; 120 ms becomes base
  // + 120'000'000. runStudentAction is called directly so the clock stays exactly where it was
  // set.
  auto send = [&](const char* token, int64_t atMillis) {
    w.clock.setUnixNanos(1'700'000'000'000'000'000 + atMillis * 1'000'000);
    auto r = decodeActionRequest(Json{{"token", token}, {"action", "no_such_action"}});
    return runStudentAction(w.game, *SeatTable::of(w.game), *r, w.clock).outcome.msg;
  };
  // An unknown action still passes the frame, so it stamps lastOp.
  EXPECT_EQ(send("甲-CEO", 0), "未知操作指令");  // passes the frame and counts
  EXPECT_EQ(w.company(0).lastOp, 1'700'000'000'000'000'000);
  // 119 ms later a different member is refused, so the limit belongs to the company, not to the
  // member.
  EXPECT_EQ(send("甲-CMO", 119), "操作太快，请稍候");  // another member, same company
  // At exactly 120 ms the request passes, so the window ends at 120 ms.
  EXPECT_EQ(send("甲-CFO", 120), "未知操作指令");      // 120 ms after the first
  // Moving the clock back to 100 ms is refused, and lastOp keeps the 120 ms stamp instead of going
  // backwards.
  EXPECT_EQ(send("甲-CFO", 100), "操作太快，请稍候");  // the clock went back
  EXPECT_EQ(w.company(0).lastOp, 1'700'000'000'120'000'000);
}

TEST(ActionFrame, GateBeforeRoleAndRolesOnlyInLockedGroupCompanies) {
  StudentWorld w;
  w.game.rules.strictRoleLock = true;
  w.addCompany("组", 1, {"CEO", "CFO", "CMO"});
  w.addCompany("独", 1);
  w.addCompany("组二", 2, {"CMO"});
  const Json borrow = {{"action", "borrow_short"}, {"n", 5}};
  auto refused = w.act("组-CMO", borrow);
  // borrow_short is a stage 1 action owned by the CFO seat, so a CMO in a role-locked group
  // company is refused and told which role holds the stage.
  EXPECT_EQ(refused.outcome.msg, "当前阶段操作权限归属【董事兼财务总监】，请等待其操作");
  EXPECT_FALSE(refused.changed);
  // 组二 is at stage 2, and it reports the stage message rather than the role message, so the stage
  // gate runs first.
  EXPECT_EQ(w.act("组二-CMO", borrow).outcome.msg, "当前不在第 1 阶段（筹资预算）");
  EXPECT_TRUE(w.act("组-CFO", borrow).outcome.ok);
  EXPECT_TRUE(w.act("独-CEO", borrow).outcome.ok);  // one-person company: every action
  w.game.rules.strictRoleLock = false;
  // With strictRoleLock off, any member may act.
  EXPECT_TRUE(w.act("组-CMO", borrow).outcome.ok);

  // The classic-rules test comes before the stage; market actions look at the
  // market phase, not the stage.
  EXPECT_EQ(w.act("独-CEO", {{"action", "buy_factory"}}).outcome.msg, "当前为简化模式，无需购买厂房");
  EXPECT_EQ(w.act("独-CEO", {{"action", "invest_market"}}).outcome.msg, "当前模式无需开拓市场");
  EXPECT_EQ(w.act("独-CEO", {{"action", "pick_contract"}}).outcome.msg, "当前不是【轮流挑单】阶段");
  EXPECT_EQ(w.act("独-CEO", {{"action", "submit_bids"}}).outcome.msg, "当前不是【自由竞价】阶段");
  w.game.marketPhase = MarketPhase::kBidding;
  // submit_bids is accepted at stage 1 once the market phase is bidding.
  EXPECT_TRUE(w.act("独-CEO", {{"action", "submit_bids"}}).outcome.ok);  // at stage 1
  EXPECT_EQ(w.act("独-CEO", {{"action", "lock_ad"}}).outcome.msg, "当前不在第 3 阶段");
  EXPECT_EQ(w.act("独-CEO", {{"action", "submit_report"}}).outcome.msg, "当前不在第 4 阶段（财务编报）");
}

TEST(ActionFrame, StageFlowWritesLogAuditSnapshotAndCounts) {
  StudentWorld w;
  w.game.rules.strictRoleLock = true;
  w.addCompany("组", 1, {"CEO", "CFO"});
  // The stage actions must run in order; finishing stage 2 while at stage 1 is refused.
  EXPECT_EQ(w.act("组-CFO", {{"action", "finish_stage2"}}).outcome.msg, "当前不在第 2 阶段");
  auto first = w.act("组-CFO", {{"action", "finish_stage1"}});
  ASSERT_TRUE(first.outcome.ok);
  EXPECT_TRUE(first.changed);
  EXPECT_EQ(first.outcome.msg, "已进入第 2 阶段");
  Company& c = w.company(0);
  EXPECT_EQ(c.stage, 2);
  EXPECT_EQ(c.log.back(), "[第1年] 筹资预算完成，进入第 2 阶段【产研购排产】");
  ASSERT_EQ(c.audit.size(), 1u);
  EXPECT_EQ(c.audit[0].role, "CFO");
  // The audit actor has the form role-company, "CFO-组" here.
  EXPECT_EQ(c.audit[0].actor, "CFO-组");
  EXPECT_EQ(c.audit[0].action, "finish_stage1");
  EXPECT_EQ(c.audit[0].detail, "进入阶段2");
  EXPECT_EQ(c.audit[0].period, "[第1年]");
  EXPECT_EQ(c.ops, 1);
  EXPECT_EQ(c.members[Role::kCFO].ops, 1);
  EXPECT_EQ(c.members[Role::kCEO].ops, 0);
  // A snapshot is stored under the stage just entered.
  ASSERT_TRUE(c.snapshots.contains(2));
  EXPECT_EQ(c.snapshots.find(2)->stage, 2);

  EXPECT_EQ(w.act("组-CFO", {{"action", "finish_stage1"}}).outcome.msg, "当前不在第 1 阶段");
  auto second = w.act("组-CEO", {{"action", "finish_stage2"}});
  EXPECT_EQ(second.outcome.msg, "已进入第 3 阶段");
  EXPECT_EQ(c.stage, 3);
  EXPECT_EQ(c.log.back(), "[第1年] 产研购完成，进入第 3 阶段【营销竞标】");
  EXPECT_EQ(c.audit.back().detail, "进入阶段3");
  EXPECT_TRUE(c.snapshots.contains(3));
  EXPECT_EQ(w.act("组-CEO", {{"action", "finish_stage2"}}).outcome.msg, "当前不在第 2 阶段");
  // Refused actions do not count, so three refusals and two successes leave ops at 2.
  EXPECT_EQ(c.ops, 2);
}

// The company counter saturates at INT32_MAX instead of overflowing, while the member's own
// counter still goes from 0 to 1.
TEST(ActionFrame, OperationCountersStopAtTheTop) {
  StudentWorld w;
  w.addCompany("甲");
  w.company(0).ops = INT32_MAX;
  ASSERT_TRUE(w.act("甲-CEO", {{"action", "finish_stage1"}}).outcome.ok);
  EXPECT_EQ(w.company(0).ops, INT32_MAX);
  EXPECT_EQ(w.company(0).members[Role::kCEO].ops, 1);
}

}  // namespace
}  // namespace qintara::testing
