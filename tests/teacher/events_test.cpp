// Macro events: defining and deleting them, and the five effects of a run.
#include "teacher_fixture.h"
#include "base/text.h"

namespace qintara {
namespace {

class EventTest : public TeacherTest {
 protected:
  // Saves an event under a fixed id and runs it.
  Outcome runEvent(const std::string& kind, int32_t delta) {
    Json ev = {{"id", "ev_t"}, {"name", "测试事件"}, {"kind", kind}, {"delta", delta}, {"message", ""}};
    EXPECT_TRUE(run({{"cmd", "save_custom_event"}, {"event", ev}}).ok);
    return run({{"cmd", "run_event"}, {"text", "ev_t"}});
  }
  // A production line with only its kind set.
  ProdLine line(const char* kind) {
    ProdLine l;
    l.kind = kind;
    return l;
  }
};

TEST_F(EventTest, SaveReplacesInPlaceOrAppendsAndDeleteRemoves) {
  const size_t builtin = game().customEvents.size();
  // A missing event, or a name made only of quotes and spaces, is refused.
  EXPECT_EQ(run({{"cmd", "save_custom_event"}}).msg, "请填写事件名称");
  EXPECT_EQ(run({{"cmd", "save_custom_event"}, {"event", {{"name", " '\"' "}}}}).msg, "请填写事件名称");

  // The name loses its angle brackets and the message its tab; an unknown kind is kept as given,
  // and the new id is "ev_" plus eight characters, eleven in all.
  Outcome saved = run({{"cmd", "save_custom_event"},
                       {"event", {{"name", "原料<涨价>"}, {"kind", "anything"}, {"delta", -7}, {"message", "消息\t正文"}}}});
  EXPECT_EQ(saved.msg, "自定义事件已保存");
  ASSERT_EQ(game().customEvents.size(), builtin + 1);
  CustomEvent added = game().customEvents.back();
  EXPECT_EQ(added.id.size(), 11u);
  EXPECT_EQ(added.id.substr(0, 3), "ev_");
  EXPECT_EQ(added.name, "原料涨价");
  EXPECT_EQ(added.kind, "anything");
  EXPECT_EQ(added.delta, -7);
  EXPECT_EQ(added.message, "消息正文");

  const std::string firstId = game().customEvents[0].id;
  // Saving under an existing id replaces that entry in place, at the same position and with the
  // count unchanged.
  ASSERT_TRUE(run({{"cmd", "save_custom_event"}, {"event", {{"id", firstId}, {"name", "改名"}}}}).ok);
  EXPECT_EQ(game().customEvents[0].name, "改名");
  EXPECT_EQ(game().customEvents.size(), builtin + 1);

  // Deleting an unknown id still reports success and removes nothing.
  EXPECT_EQ(run({{"cmd", "delete_custom_event"}, {"text", "ev_none"}}).msg, "事件已删除");
  EXPECT_EQ(game().customEvents.size(), builtin + 1);
  ASSERT_TRUE(run({{"cmd", "delete_custom_event"}, {"text", added.id}}).ok);
  EXPECT_EQ(game().customEvents.size(), builtin);
}

TEST_F(EventTest, UnknownEventIsRefusedAndUnknownKindDoesNothing) {
  EXPECT_EQ(run({{"cmd", "run_event"}, {"text", "ev_none"}}).msg, "找不到该宏观事件");
  const Json before = game().rules;
  const size_t news = game().news.size();
  // An unknown kind runs and reports that it ran, but changes no rule and adds no news.
  Outcome out = runEvent("weather", 5);
  EXPECT_EQ(out.msg, "宏观事件已投放：测试事件");
  EXPECT_EQ(Json(game().rules), before);
  EXPECT_EQ(game().news.size(), news);
}

TEST_F(EventTest, PricesMoveButNeverBelowOne) {
  // R1 falls by 100 but stops at 1, and R2 rises by 3.
  ASSERT_TRUE(runEvent("r1_price", -100).ok);
  EXPECT_EQ(game().rules.rawPrice[Material::kR1], 1);
  EXPECT_NE(game().news.back().find("测试事件：普通原料(R1)调整至 1万/份"), std::string::npos);
  const int32_t r2 = game().rules.rawPrice[Material::kR2];
  ASSERT_TRUE(runEvent("r2_price", 3).ok);
  EXPECT_EQ(game().rules.rawPrice[Material::kR2], r2 + 3);
  EXPECT_NE(game().news.back().find(strf("测试事件：精加工原料(R2)调整至 %d万/份", r2 + 3)), std::string::npos);
  // INT32_MAX plus INT32_MAX leaves the price at INT32_MAX instead of wrapping.
  game().rules.rawPrice[Material::kR1] = INT32_MAX;
  ASSERT_TRUE(runEvent("r1_price", INT32_MAX).ok);
  EXPECT_EQ(game().rules.rawPrice[Material::kR1], INT32_MAX);
}

TEST_F(EventTest, DemandPercentTruncatesTowardZero) {
  struct Case {
    int32_t demand, pct, want;
  } cases[] = {{4, 10, 4}, {5, 10, 6}, {5, -10, 5}, {10, -10, 10}, {20, -50, 11}, {0, 30, 0}};
  for (const auto& c : cases) {
    game().demand[Product::kP1] = c.demand;
    game().demand[Product::kP2] = game().demand[Product::kP3] = game().demand[Product::kP4] = c.demand;
    ASSERT_TRUE(runEvent("demand_pct", c.pct).ok);
    EXPECT_EQ(game().demand[Product::kP2], c.want) << c.demand << " " << c.pct;
    EXPECT_EQ(game().demand[Product::kP4], c.want);
    EXPECT_EQ(game().demand[Product::kP1], c.demand) << "P1 stays";
  }
  EXPECT_NE(game().news.back().find("测试事件（已注册 1 家企业）：中高端产品需求变动 +30%"), std::string::npos)
      << "at least 1 even with no company";
}

TEST_F(EventTest, CashDeltaTouchesOnlyCompaniesOnTheRegister) {
  // 甲 has cash 10, 乙 is bankrupt and 丙 is not registered; only 甲 is touched.
  Company& a = addCompany("甲");
  a.cash = 10;
  addCompany("乙").bankrupt = true;
  addCompany("丙").registered = false;
  const int32_t cashB = company(2).cash, cashC = company(3).cash;
  // Worked numbers: -25 on cash 10 leaves a shortfall of 15, which an emergency loan covers, so
  // cash ends at 0 and all 25 goes to non-operating expense; a later +8 gives cash 8.
  Outcome out = runEvent("cash_delta", -25);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(company(1).cash, 0) << "an emergency loan covered the payment";
  EXPECT_EQ(company(1).ledger.nonOpExpense, 25);
  EXPECT_NE(company(1).log.back().find("测试事件：现金 -25万（计入营业外收支）"), std::string::npos);
  EXPECT_EQ(company(2).cash, cashB);
  EXPECT_EQ(company(3).cash, cashC);
  EXPECT_NE(game().news.back().find("测试事件：全班在册企业资金变动 -25万"), std::string::npos);
  ASSERT_TRUE(runEvent("cash_delta", 8).ok);
  EXPECT_EQ(company(1).cash, 8);
}

TEST_F(EventTest, ManualFineChargesPerManualLine) {
  Company& a = addCompany("甲");
  // Two manual lines (one still installing) and one auto line: at 3 per manual line the fine is 2
  // × 3 = 6, taking cash from 100 to 94.
  a.lines = {line("manual"), line("auto"), line("manual")};
  a.lines[2].installLeft = 1;  // still installing: counted
  a.cash = 100;
  Company& broke = addCompany("乙");
  broke.bankrupt = true;
  broke.lines = {line("manual")};
  Company& absent = addCompany("丙");
  absent.registered = false;
  absent.lines = {line("manual")};
  Company& clean = addCompany("丁");
  clean.lines = {line("semi")};
  std::vector<int32_t> cashBefore;
  for (const auto& c : game().companies) cashBefore.push_back(c.cash);

  ASSERT_TRUE(runEvent("manual_fine", 3).ok);
  EXPECT_EQ(company(1).cash, 94);
  EXPECT_NE(company(1).log.back().find("测试事件：拥有 2 条手动线，缴纳排污罚款 6万（计入营业外支出）"), std::string::npos);
  // Ids 1 to 4 were handed out in order, so id - 1 is each company's index in cashBefore; the
  // bankrupt, the unregistered and the semi-only company keep their cash.
  for (int32_t id : {2, 3, 4}) EXPECT_EQ(company(id).cash, cashBefore[id - 1]) << id;
  EXPECT_NE(game().news.back().find("测试事件：拥有手动生产线的企业按每条 3万缴纳罚款"), std::string::npos);
}

TEST_F(EventTest, ExtremeDeltasStayWithinThe32BitRange) {
  Company& a = addCompany("甲");
  a.lines = {line("manual"), line("manual")};
  // Across the four kinds and both extreme deltas, eight runs in all, with P2 demand reset to
  // INT32_MAX before each one, every run succeeds, cash never goes negative and the R2 price stays
  // at least 1.
  for (const char* kind : {"cash_delta", "manual_fine", "demand_pct", "r2_price"}) {
    for (int32_t d : {INT32_MIN, INT32_MAX}) {
      game().demand[Product::kP2] = INT32_MAX;
      EXPECT_TRUE(runEvent(kind, d).ok) << kind << " " << d;
      EXPECT_GE(company(1).cash, 0) << kind << " " << d;
      EXPECT_GE(game().rules.rawPrice[Material::kR2], 1);
    }
  }
}

}  // namespace
}  // namespace qintara
