// Stage 4 report verification: pass with reward, first-period warning, fines.
#include <gtest/gtest.h>

#include "accounting/balance_sheet.h"
#include "student_world.h"
#include "support/right_report.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

// A company at stage 4 with a struck period: revenue 40, cost 20, expenses
// 9, net profit 9 after tax 2, and one history row.
struct ReportWorld : StudentWorld {
  // The period is set before the company is added so that the history row below carries this year
  // and half; stage 4 is the stage a report submission needs.
  ReportWorld(const char* preset, int year, int half) : StudentWorld(preset) {
    game.year = year;
    game.half = half;
    addCompany("甲", 4);
    Company& c = company(0);
    c.ledger.revenue = 40;
    c.ledger.cogs = 20;
    // The report's expenses are adSpend 5 plus interest 4, which gives the 9 in the expected
    // detail text.
    c.ledger.adSpend = 5;
    c.ledger.interest = 4;
    // Income 1 plus disposal gain -3 minus expense 0 gives the net of -2 that the direction test
    // expects for repNonOp.
    c.ledger.nonOpIncome = 1;
    c.ledger.disposalGain = -3;
    c.ledger.nonOpExpense = 0;
    c.ledger.tax = 2;
    c.ledger.netProfit = 9;
    c.retained = 9;
    // The history row is checked again after a submission: its cash, equity and net profit must
    // follow any reward or fine.
    c.history.push_back(PeriodHistory{"x", year, half, c.cash, totalAssets(c), 0, equity(c), 40, 9});
  }

  // The report that matches the books; each test then changes single keys of it.
  Json correct() { return rightReport(company(0)); }

  // Every submission goes out under the CEO token that addCompany gives the company "甲".
  ActionResult submit(Json body) { return act("甲-CEO", std::move(body)); }
};

TEST(Report, AMatchingReportOutsideTheYearEndPassesWithTheReward) {
  // In classic, the second half of year 1 is not a year end, so the balance-sheet keys set wrong
  // below are not compared and the report still passes.
  ReportWorld w("classic", 1, 2);
  Company& c = w.company(0);
  Json body = w.correct();
  body["repAssets"] = 1;
  body["repLiab"] = 2;
  body["repEquity"] = 3;
  const int cash = c.cash;
  auto r = w.submit(body);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.msg;
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.outcome.msg, "账实相符，审计与税务核验通过！（规范奖励 +2万，已计入营业外收入）");
  EXPECT_EQ(c.stage, 5);
  EXPECT_TRUE(c.reportDone);
  EXPECT_EQ(c.reportPassCnt, 1);
  EXPECT_EQ(c.reportTotalCnt, 1);
  // The reward of 2 is traced through the books: cash +2, nonOpIncome 1 to 3, netProfit and
  // retained 9 to 11.
  EXPECT_EQ(c.cash, cash + 2);
  EXPECT_EQ(c.retained, 11);
  EXPECT_EQ(c.ledger.nonOpIncome, 3);
  EXPECT_EQ(c.ledger.netProfit, 11);
  EXPECT_EQ(c.history.back().cash, cash + 2);
  EXPECT_EQ(c.history.back().equity, equity(c));
  EXPECT_EQ(c.history.back().netProfit, 11);
  EXPECT_EQ(c.log.back(),
            "[第1年 Q2] 财务报表账实相符，通过税务核验！获得财务规范奖励 +2万（计入营业外收入）");
  EXPECT_EQ(c.audit.back().detail, "平账通过(+2万)");
  EXPECT_NE(w.game.news.back().find("「甲」财务编报一次平账通过，获评财务规范企业"), std::string::npos);
  // After a pass the stage is 5, so a second submission is refused as not being in stage 4.
  EXPECT_EQ(w.submit(w.correct()).outcome.msg, "当前不在第 4 阶段（财务编报）");
}

TEST(Report, YearEndBalanceSheetErrorIsSerious) {
  ReportWorld w("simple", 2, 1);  // one period per year: every report is a year-end report
  Company& c = w.company(0);
  Json body = w.correct();
  // One too many on total assets at a year end draws the serious fine of 6.
  body["repAssets"] = body["repAssets"].get<int>() + 1;
  // The expected figures are read before submitting, because the fine changes retained earnings
  // and equity; the detail still shows retained earnings of 9.
  const int assets = totalAssets(c), liab = totalLiabilities(c), eq = bookEquity(c), paidIn = c.paidInCapital;
  auto r = w.submit(body);
  EXPECT_FALSE(r.outcome.ok);
  EXPECT_TRUE(r.changed);
  const std::string detail = "总资产应为 " + std::to_string(assets) + "万，总负债应为 " + std::to_string(liab) +
                             "万，所有者权益(实收资本" + std::to_string(paidIn) + "+未分配利润9)应为 " +
                             std::to_string(eq) + "万";
  EXPECT_EQ(r.outcome.msg, "【税务稽查偷漏税/严重不平重罚】 罚款 6万！" + detail + "（系统已强制修正入账）");
  EXPECT_TRUE(c.creditPenalty);
  EXPECT_EQ(c.taxFines, 6);
  EXPECT_EQ(c.stage, 5);
  EXPECT_TRUE(c.reportDone);
  EXPECT_EQ(c.reportTotalCnt, 1);
  EXPECT_EQ(c.reportPassCnt, 0);
  // The fine of 6 comes out of retained earnings, 9 to 3, and is booked as a non-operating
  // expense.
  EXPECT_EQ(c.retained, 3);
  EXPECT_EQ(c.ledger.nonOpExpense, 6);
  EXPECT_EQ(c.log.back(), "[第2年] 【税务稽查偷漏税/严重不平重罚】 扣除罚款 6万（计入营业外支出）。核验明细：" + detail);
  EXPECT_EQ(c.audit.back().detail, "罚款 6万");
  EXPECT_NE(w.game.news.back().find("【税务通报】「甲」报表账实不符，罚款 6万"), std::string::npos);
}

TEST(Report, DirectionOfAnErrorDecidesTheFine) {
  struct Case {
    const char* key;
    int delta;
    int fine;
    const char* detail;
  } cases[] = {
      {"repRev", +1, 3, "营业收入应为 40万"},
      {"repRev", -1, 6, "营业收入应为 40万"},
      {"repCogs", -1, 3, "营业成本(FIFO历史成本)应为 20万"},
      {"repCogs", +1, 6, "营业成本(FIFO历史成本)应为 20万"},
      {"repNonOp", +1, 3, "营业外及处置净额应为 -2万"},
  };
  for (const Case& k : cases) {
    // Year 2 is past the first period, so an error is fined at once instead of drawing a warning.
    ReportWorld w("classic", 2, 1);
    Json body = w.correct();
    body[k.key] = body[k.key].get<int>() + k.delta;
    auto r = w.submit(body);
    const char* label = k.fine == 6 ? "【税务稽查偷漏税/严重不平重罚】" : "【税务一般核算误差罚款】";
    EXPECT_EQ(r.outcome.msg, std::string(label) + " 罚款 " + std::to_string(k.fine) + "万！" + k.detail +
                                 "（系统已强制修正入账）")
        << k.key << k.delta;
    EXPECT_EQ(w.company(0).creditPenalty, k.fine == 6);
  }
}

TEST(Report, SeveralOrdinaryErrorsMakeOneFineWithAllDetails) {
  // Half 3 is not the first period; two wrong items still give a single fine of 3, their details
  // joined in the order of the report form.
  ReportWorld w("classic", 1, 3);
  Json body = w.correct();
  body["repExp"] = 0;
  body["repProfit"] = 0;
  auto r = w.submit(body);
  EXPECT_EQ(r.outcome.msg,
            "【税务一般核算误差罚款】 罚款 3万！期间费用合计应为 9万；税后净利润应为 9万（所得税 2万）（系统已强制修正入账）");
  EXPECT_EQ(w.company(0).taxFines, 3);
  EXPECT_FALSE(w.company(0).creditPenalty);
}

TEST(Report, FirstPeriodWarningThenFineOrPass) {
  // Only a report from year 1, half 1 gets the warning in place of a fine.
  ReportWorld w("classic", 1, 1);
  Company& c = w.company(0);
  Json wrong = w.correct();
  wrong["repRev"] = 0;
  wrong["repProfit"] = 0;
  const int cash = c.cash;
  auto warned = w.submit(wrong);
  EXPECT_FALSE(warned.outcome.ok);
  EXPECT_TRUE(warned.changed);
  const std::string warning =
      "【首违不罚提示】以下科目核算有误：营业收入、税后净利润。请结合经营流水重新核对后再提交（本次免予罚款）。";
  EXPECT_EQ(warned.outcome.msg, warning);
  EXPECT_EQ(c.log.back(), "[第1年 Q1] " + warning);
  EXPECT_EQ(c.audit.back().detail, "首违不罚重填");
  EXPECT_EQ(c.stage, 4);
  EXPECT_FALSE(c.reportDone);
  EXPECT_EQ(c.reportRetries, 1);
  EXPECT_EQ(c.cash, cash);
  EXPECT_EQ(c.reportTotalCnt, 0);

  // The copy keeps the warning's effect, so the same errors sent again are fined; a revenue of 0
  // understates it and draws 6, while w stays free for the pass.
  ReportWorld fined = w;
  auto second = fined.submit(wrong);
  EXPECT_EQ(second.outcome.msg.rfind("【税务稽查偷漏税/严重不平重罚】 罚款 6万！营业收入应为 40万；", 0), 0u);
  EXPECT_EQ(fined.company(0).stage, 5);

  auto passed = w.submit(w.correct());
  EXPECT_TRUE(passed.outcome.ok);
  EXPECT_EQ(c.reportPassCnt, 0);  // passed only after the warning
  EXPECT_EQ(c.reportTotalCnt, 1);
}

TEST(Report, AFineBeyondCashIsLentFirst) {
  ReportWorld w("classic", 2, 2);
  Company& c = w.company(0);
  // Cash of 1 cannot pay the fine of 3, so an emergency loan of 2 covers the gap and leaves cash
  // at 0.
  c.cash = 1;
  Json body = w.correct();
  body["repExp"] = 1;
  auto r = w.submit(body);
  EXPECT_FALSE(r.outcome.ok);
  ASSERT_EQ(c.loans.size(), 1u);
  EXPECT_EQ(c.loans[0].kind, "emergency");
  EXPECT_EQ(c.loans[0].principal, 2);
  EXPECT_EQ(c.cash, 0);
  EXPECT_EQ(c.ledger.nonOpExpense, 3);
  EXPECT_EQ(c.taxFines, 3);
  EXPECT_EQ(c.history.back().cash, 0);
}

// Every submission leaves one check in the company's record: the verdict, the
// fine, and the items that differed from the books, each once and in the
// order of the report form; the balance sheet only counts at a year end.
TEST(Report, EachSubmissionIsRecordedWithItsVerdictAndWrongItems) {
  using Keys = std::vector<std::string>;
  struct Submission {
    std::vector<const char*> falsified;
    const char* outcome;
    int fine;
    Keys wrong;
  };
  struct Case {
    const char* name;
    const char* preset;
    int year, half;
    std::vector<Submission> submissions;
  } cases[] = {
      {"a warning, then a fine for the same errors", "classic", 1, 1,
       {{{"repProfit", "repRev", "repAssets"}, "warning", 0, {"revenue", "netProfit"}},
        {{"repRev", "repProfit"}, "fine", 3, {"revenue", "netProfit"}}}},
      {"a warning, then a pass", "simple", 1, 1,
       {{{"repEquity"}, "warning", 0, {"equity"}}, {{}, "pass", 0, {}}}},
      {"balance-sheet items outside the year end are not compared", "classic", 1, 2,
       {{{"repAssets", "repLiab", "repEquity"}, "pass", 0, {}}}},
      {"each balance-sheet item on its own at the year end", "simple", 2, 1,
       {{{"repLiab", "repEquity"}, "fine", 6, {"totalLiab", "equity"}}}},
      {"every item wrong", "simple", 3, 1,
       {{{"repEquity", "repLiab", "repAssets", "repProfit", "repNonOp", "repExp", "repCogs", "repRev"}, "fine", 6,
         {"revenue", "cogs", "expenses", "nonOp", "netProfit", "totalAssets", "totalLiab", "equity"}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ReportWorld w(k.preset, k.year, k.half);
    for (const Submission& s : k.submissions) {
      Json body = w.correct();
      // Each listed key is raised by 1; overstated revenue and profit draw the fine of 3, not 6,
      // and the listed order differs from the form order that the check records.
      for (const char* key : s.falsified) body[key] = body[key].get<int>() + 1;
      w.submit(body);
    }
    const auto& checks = w.company(0).reportChecks;
    ASSERT_EQ(checks.size(), k.submissions.size());
    for (size_t i = 0; i < checks.size(); ++i) {
      EXPECT_EQ(checks[i].year, k.year);
      EXPECT_EQ(checks[i].half, k.half);
      EXPECT_EQ(checks[i].outcome, k.submissions[i].outcome) << i;
      EXPECT_EQ(checks[i].fine, k.submissions[i].fine) << i;
      EXPECT_EQ(checks[i].wrong, k.submissions[i].wrong) << i;
    }
  }
}

TEST(Report, TheRecordLeavesOutEmptyFieldsInTheClassFile) {
  ReportWorld w("classic", 1, 1);
  Company& c = w.company(0);
  // Before any submission the stored text has no reportChecks key at all.
  EXPECT_EQ(toJSONText(c).find("reportChecks"), std::string::npos);
  Json wrong = w.correct();
  wrong["repExp"] = 0;
  w.submit(wrong);
  // The pass records no wrong items and no fine, so both fields are left out of its stored entry.
  w.submit(w.correct());
  const Json stored = Json::parse(toJSONText(c));
  // Each check names the seat and member who filed it.
  EXPECT_EQ(stored["reportChecks"],
            Json::parse(R"([{"year":1,"half":1,"outcome":"warning","wrong":["expenses"],"seat":"CEO","actor":"CEO-甲"},
                            {"year":1,"half":1,"outcome":"pass","seat":"CEO","actor":"CEO-甲"}])"));
  auto decoded = decodeRecord<Company>(stored);
  ASSERT_TRUE(decoded.ok());
  // Decoding and encoding again must give the same text, so the omitted fields come back as their
  // empty values.
  EXPECT_EQ(toJSONText(*decoded), toJSONText(c));
}

TEST(Report, AReportAlreadyVerifiedIsRefused) {
  ReportWorld w("classic", 2, 2);
  // Set directly, this makes the submission be refused with changed false, so nothing is recorded.
  w.company(0).reportDone = true;
  auto r = w.submit(w.correct());
  EXPECT_EQ(r.outcome.msg, "本期财务报表已核验入账");
  EXPECT_FALSE(r.changed);
}

}  // namespace
}  // namespace qintara::testing
