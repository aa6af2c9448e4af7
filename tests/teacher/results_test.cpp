// The company detail reply and the results CSV, built from a hand-made class.
#include "accounting/balance_sheet.h"
#include "accounting/ratios.h"
#include "engine/score.h"
#include "handlers/teacher/csv.h"
#include "handlers/teacher/detail.h"
#include "teacher_fixture.h"
#include "base/text.h"

namespace qintara {
namespace {

// Splits on line feeds and drops each feed. Text left after the last feed fails the check, so a
// record without its line feed is caught.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t pos; (pos = text.find('\n', start)) != std::string::npos; start = pos + 1)
    out.push_back(text.substr(start, pos - start));
  EXPECT_EQ(start, text.size()) << "every record ends with a line feed";
  return out;
}

// Because equity equals cash here, the cash argument alone sets each company's rank in these
// tests.
class ResultsTest : public TeacherTest {
 protected:
  // A company whose equity is exactly its cash.
  int32_t add(const std::string& name, int32_t cash, std::initializer_list<const char*> roles = {"CEO"},
              const std::string& mode = "solo") {
    Company& c = addCompany(name, roles, mode);
    c.lines.clear();
    c.cash = cash;
    return c.id;
  }
};

// Two companies tie at 50, and the trio added first stays ahead. Ranks count companies, not
// records. 空壳 has no seat and writes no record but still takes rank 3, so the next two are 4 and
// 5. A trio writes one record per seat, a solo company only its CEO record, and an unregistered
// company nothing.
TEST_F(ResultsTest, CsvRanksByEquityWithStableTiesAndWritesOneRecordPerSeat) {
  add("同分甲", 50, {"CEO", "CFO", "CMO"}, "trio");
  add("未注册", 900);
  company(2).registered = false;
  add("同分乙", 50, {"CEO", "CMO"});  // solo: only the CEO record
  add("空壳", 40, {});
  add("逗号,公司", 10, {"CFO"}, "trio");
  add("AI", 5);
  company(6).isAi = true;

  std::string csv = buildResultsCsv(game());
  // Output opens with the UTF-8 byte order mark, which is stripped before splitting.
  ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  auto rec = lines(csv.substr(3));
  ASSERT_EQ(rec.size(), 7u);
  EXPECT_EQ(rec[0],
            "排名,公司名称,架构,学号,学生姓名,担任角色,个人操作次数,货币资金,应收账款,存货价值,固定资产净值,总资产,"
            "总负债,实收资本,未分配利润,所有者权益,累计税务罚款,报表一次通过率%,资产负债率%,净资产收益率%,综合得分");
  EXPECT_EQ(rec[1].substr(0, rec[1].find(",S")), "1,同分甲,三人有限责任公司");
  EXPECT_NE(rec[1].find(",董事兼总经理,"), std::string::npos);
  EXPECT_NE(rec[2].find(",董事兼财务总监,"), std::string::npos);
  EXPECT_NE(rec[3].find(",董事兼营销总监,"), std::string::npos);
  EXPECT_EQ(rec[4].substr(0, rec[4].find(",S")), "2,同分乙,一人有限责任公司");
  EXPECT_EQ(rec[5].substr(0, rec[5].find(",S")), "4,\"逗号,公司\",三人有限责任公司") << "the empty company took rank 3";
  EXPECT_EQ(rec[6].substr(0, rec[6].find(",S")), "5,AI,AI电脑对手");
  for (const auto& r : rec) EXPECT_EQ(r.find("未注册"), std::string::npos);
}

// The ratio and score cells reuse the functions the CSV uses, so only the literal figures are
// checked by hand. Total assets 150 is cash 120 plus receivable 30, liabilities 40 is the loan,
// and equity 110 equals paid-in 90 plus retained 20. A cell holding a comma or quote is quoted,
// with inner quotes doubled.
TEST_F(ResultsTest, CsvMemberAndCompanyColumns) {
  const int32_t id = add("甲", 120);
  Company& c = company(id);
  c.members[Role::kCEO].studentId = " 2024,01";
  c.members[Role::kCEO].name = "张\"三";
  c.members[Role::kCEO].ops = 17;
  c.arItems = {ARItem{30, 1}};
  c.loans.push_back(Loan{1, "short", 40, 5, 1, 1, 2, 1, 1});
  c.paidInCapital = 90;
  c.retained = 20;
  c.taxFines = 6;
  c.reportPassCnt = 2;
  c.reportTotalCnt = 3;
  const EquityRange range = equityRange(game());
  const FinancialRatios ratios = calcRatios(c);
  const std::string want = strf(
      "1,甲,一人有限责任公司,\" 2024,01\",\"张\"\"三\",董事兼总经理,17,120,30,0,0,150,40,90,20,110,6,%.1f,%.1f,%.1f,%d",
      ratios.reportAcc, ratios.debtRatio, ratios.roe,
      computeCompanyScore(c, range.highest, range.lowest, game().rules));
  auto rec = lines(buildResultsCsv(game()).substr(3));
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[1], want);
  EXPECT_NE(rec[1].find(",66.7,"), std::string::npos) << "two of three reports passed first time";
}

// Text starting with =, +, - or @ gets a leading apostrophe, and is quoted as well if it holds a
// quote. An = later in the text and a full-width ＝ are left alone. Cash counts down from 100, so
// rows come out in case order.
TEST_F(ResultsTest, CsvTextCellsThatLookLikeFormulasStayText) {
  struct Case {
    const char* name;
    const char* cell;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"a=1", "a=1"},
      {"＝全角", "＝全角"},
  };
  int32_t cash = 100;
  for (const auto& c : cases) {
    Company& co = company(add(c.name, cash--));
    co.members[Role::kCEO].name = c.name;
    co.members[Role::kCEO].studentId = c.name;
  }
  // A loss leaves a negative figure, which is a number, not text.
  company(add("亏损", -5)).retained = -30;
  auto rec = lines(buildResultsCsv(game()).substr(3));
  ASSERT_EQ(rec.size(), std::size(cases) + 2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string cell = cases[i].cell;
    // The match must sit at index 1: each row begins with a one-digit rank, then the name, mode,
    // student id, name and role cells follow.
    EXPECT_EQ(rec[i + 1].find("," + cell + ",一人有限责任公司," + cell + "," + cell + ",董事兼总经理,"), 1u) << rec[i + 1];
  }
  EXPECT_NE(rec.back().find(",-5,"), std::string::npos) << rec.back();
  EXPECT_NE(rec.back().find(",-30,"), std::string::npos) << rec.back();
}

// A class id that is not file-safe is reduced, here to just the 2, giving ERP_2_Y2_P1.csv.
TEST_F(ResultsTest, CsvFileNameUsesTheFileSafeClassId) {
  game().classId = "default";
  game().year = 2;
  game().half = 1;
  EXPECT_EQ(resultsCsvFileName(game()), "ERP_default_Y2_P1.csv");
  game().classId = "三年 2.班\"";
  EXPECT_EQ(resultsCsvFileName(game()), "ERP_2_Y2_P1.csv");
}

// An unknown id gets only ok false and a message. Fixed assets net to 12: the factory, depreciated
// past its cost of 40, adds 0, and the line adds 16 minus 4. Total assets 62 is cash 50 plus 12,
// so with the 30 loan, equity is 32.
TEST_F(ResultsTest, DetailReplyCarriesTheFiguresInOrder) {
  EXPECT_EQ(companyDetailReply(game(), 0), Json({{"ok", false}, {"msg", "公司不存在"}}));
  const int32_t id = add("甲", 50);
  Company& c = company(id);
  c.factoryOwned = true;
  c.factoryCost = 40;
  c.factoryDeprec = 50;  // over-depreciated: counts as 0
  ProdLine l;
  l.kind = "auto";
  l.origCost = 16;
  l.accumDeprec = 4;
  c.lines = {l};
  c.loans.push_back(Loan{1, "long", 30, 10, 1, 1, 4, 1, 3});
  c.log = {"a", "b"};
  Json j = companyDetailReply(game(), id);
  std::vector<std::string> keys;
  // Keys are read in the reply's own iteration order, so this pins the order of the fields.
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "msg", "id", "name", "mode", "bankrupt", "stage", "waiting", "paidInCapital",
                                            "retained", "cash", "ar", "invValue", "fixedNet", "totalAssets",
                                            "totalLiab", "equity", "score", "ratios", "lines", "loans", "ledger",
                                            "history", "reportRecord", "log", "audit"}));
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["msg"], "ok");
  EXPECT_EQ(j["fixedNet"], 12);
  EXPECT_EQ(j["totalAssets"], 62);
  EXPECT_EQ(j["totalLiab"], 30);
  EXPECT_EQ(j["equity"], 32);
  EXPECT_EQ(j["lines"].size(), 1u);
  EXPECT_EQ(j["log"], Json({"a", "b"}));
  EXPECT_TRUE(j["ratios"].contains("reportAcc"));
}

// The record tallies every stored check: items named twice in one check count
// once, keys that name no item are passed over, and the balance-sheet items
// are counted only in checks of a year's last quarter.
TEST_F(ResultsTest, DetailReplyTalliesTheReportRecord) {
  run({{"cmd", "switch_preset"}, {"preset", "classic"}});
  const int32_t id = add("甲", 50);
  company(id).taxFines = 9;
  company(id).reportChecks = {{1, 1, "warning", 0, {"revenue", "revenue", "totalAssets"}},
                              {1, 1, "fine", 3, {"revenue", "bogus"}},
                              {1, 4, "fine", 6, {"totalAssets", "equity", "expenses"}},
                              {2, 1, "pass", 0, {}}};
  // Of the four checks only the third, quarter 4, is a last-quarter check, so balance-sheet items
  // show 1 checked and the others show 4. Revenue is wrong in the first two checks, named twice in
  // the first but counted once, giving 2/4. bogus adds nothing.
  const Json record = companyDetailReply(game(), id)["reportRecord"];
  EXPECT_EQ(record["checks"], 4);
  EXPECT_EQ(record["passes"], 1);
  EXPECT_EQ(record["warnings"], 1);
  EXPECT_EQ(record["fines"], 2);
  EXPECT_EQ(record["fineTotal"], 9);
  std::vector<std::string> shown;
  for (const Json& item : record["items"])
    shown.push_back(item["name"].get<std::string>() + " " + std::to_string(item["wrong"].get<int>()) + "/" +
                    std::to_string(item["checked"].get<int>()));
  EXPECT_EQ(shown, (std::vector<std::string>{"营业收入 2/4", "营业成本 0/4", "期间费用 1/4", "营业外及处置净额 0/4",
                                             "税后净利润 0/4", "总资产 1/1", "总负债 0/1", "所有者权益 1/1"}));
}

}  // namespace
}  // namespace qintara
