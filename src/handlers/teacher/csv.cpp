/*
 * Builds the class results spreadsheet. It starts with a header record, then lists registered
 * companies from highest to lowest equity, with one record for each seated member, so a company's
 * figures repeat on every member's row. Record puts fields together with commas, quoting where
 * needed and a guard against text that looks like a formula. buildResultsCsv drives Record over
 * the ranked companies. handleExport builds the file under the state lock and sends it as a
 * download named by resultsCsvFileName.
 */
#include "handlers/teacher/csv.h"

#include <algorithm>
#include <vector>

#include "accounting/balance_sheet.h"
#include "accounting/ratios.h"
#include "engine/score.h"
#include "storage/storage.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

// Written once at the very start of the file, before the header record; the reply declares the
// body as UTF-8.
constexpr const char* kBom = "\xEF\xBB\xBF";
// There are 21 titles, and their order must match the 21 add calls per member row in
// buildResultsCsv: seven identifying fields, seven balance figures, then seven results.
constexpr const char* kHeader[] = {
    "排名",       "公司名称",     "架构",       "学号",       "学生姓名",       "担任角色",     "个人操作次数",
    "货币资金",   "应收账款",     "存货价值",   "固定资产净值", "总资产",       "总负债",       "实收资本",
    "未分配利润", "所有者权益",   "累计税务罚款", "报表一次通过率%", "资产负债率%", "净资产收益率%", "综合得分",
};
constexpr const char* kModeAI = "AI电脑对手";
constexpr const char* kModeSolo = "一人有限责任公司";
constexpr const char* kModeTrio = "三人有限责任公司";

// One CSV record under construction; fields are quoted only where needed.
class Record {
 public:
  // A text cell. One that begins like a formula (=, +, - or @) gets a
  // leading apostrophe, so a spreadsheet shows it as text and never runs a
  // company or student name as a formula.
  void addText(std::string_view text) {
    // Only the first character is checked, so "=SUM(A1)" becomes "'=SUM(A1)" while "A=B" stays as
    // it is. Numbers go through add, not here, so a negative cash figure stays numeric.
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) {
      std::string marked(1, '\'');
      addField(marked.append(text));
    } else {
      addField(text);
    }
  }
  void add(int64_t value) { addField(std::to_string(value)); }
  // A percentage with exactly one digit after the point (never "-0.0").
  void addPercent(double value) { addField(strf("%.1f", value + 0.0)); }
  // Rows end with a bare "\n". Clearing line_ and started_ lets the same Record build the next row
  // without a leading comma.
  void endInto(std::string& out) {
    out += line_;
    out += '\n';
    line_.clear();
    started_ = false;
  }

 private:
  void addField(std::string_view field) {
    // The separator goes before every field but the first, so no row ends with a trailing comma.
    if (started_) line_ += ',';
    started_ = true;
    if (!needsQuotes(field)) {
      line_ += field;
      return;
    }
    line_ += '"';
    for (char ch : field) {
      // Each quote inside a quoted field is doubled: a"b is written as "a""b".
      if (ch == '"') line_ += '"';
      line_ += ch;
    }
    line_ += '"';
  }
  static bool needsQuotes(std::string_view field) {
    // A field with a comma, quote, CR or LF, or one where unicodeSpaceAt returns a positive value,
    // is quoted whole; any other field is written bare.
    return field.find_first_of(",\"\r\n") != std::string_view::npos || unicodeSpaceAt(field) > 0;
  }
  std::string line_;
  bool started_ = false;
};

// An AI company gets the AI label whatever its mode; every mode other than kSolo is labelled as
// the three-person structure.
const char* structureOf(const Company& co) {
  if (co.isAi) return kModeAI;
  return co.mode == CompanyMode::kSolo ? kModeSolo : kModeTrio;
}

}  // namespace

std::string buildResultsCsv(const Game& game) {
  std::string out = kBom;
  Record rec;
  for (const char* title : kHeader) rec.addText(title);
  rec.endInto(out);

  // Highest equity first; equal equity keeps the company-list order.
  std::vector<std::pair<int32_t, const Company*>> ranked;
  // Equity is worked out once per company and used both as the sort key and in the equity column.
  for (const auto& co : game.companies) ranked.emplace_back(equity(co), &co);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // The range is taken once for the whole game, so every row's score is computed against the same
  // highest and lowest equity.
  const EquityRange range = equityRange(game);

  // Only registered companies advance the rank, so unregistered ones leave no gap. With equities
  // 900 (unregistered), 800 and 700, the 800 company is rank 1. Equal equities still get different
  // ranks, in list order.
  int rank = 0;
  for (const auto& [companyEquity, co] : ranked) {
    if (!co->registered) continue;
    ++rank;
    const FinancialRatios ratios = calcRatios(*co);
    const int32_t score = computeCompanyScore(*co, range.highest, range.lowest, game.rules);
    // A solo company is only looked up under the first role in kRoles. Empty seats are skipped, so
    // a registered company with no members takes a rank but gives no rows.
    const size_t roleCount = co->mode == CompanyMode::kSolo ? 1 : std::size(kRoles);
    for (size_t r = 0; r < roleCount; ++r) {
      auto seat = co->members.find(kRoles[r]);
      if (seat == co->members.end()) continue;
      const Member& m = seat->second;
      rec.add(rank);
      rec.addText(co->name);
      rec.addText(structureOf(*co));
      rec.addText(m.studentId);
      rec.addText(m.name);
      rec.addText(roleTitle(kRoles[r]));
      rec.add(m.ops);
      rec.add(co->cash);
      rec.add(totalAR(*co));
      rec.add(inventoryValue(*co));
      rec.add(fixedAssetNet(*co));
      rec.add(totalAssets(*co));
      rec.add(totalLiabilities(*co));
      rec.add(co->paidInCapital);
      rec.add(co->retained);
      rec.add(companyEquity);
      rec.add(co->taxFines);
      rec.addPercent(ratios.reportAcc);
      rec.addPercent(ratios.debtRatio);
      rec.addPercent(ratios.roe);
      rec.add(score);
      rec.endInto(out);
    }
  }
  return out;
}

std::string resultsCsvFileName(const Game& game) {
  return strf("ERP_%s_Y%d_P%d.csv", sanitizeFileID(game.classId).c_str(), game.year, game.half);
}

http::Handler handleExport(ServerContext& ctx) {
  return [&ctx](const http::Incoming& in) {
    // The reply keeps the HTTP version of the request.
    http::Response res{bhttp::status::ok, in.msg.version()};
    {
      // The body and the file name are read under one lock, so both come from the same game state.
      StateLock locked(ctx.state);
      res.body() = buildResultsCsv(locked.game());
      res.set(bhttp::field::content_disposition,
              "attachment; filename=\"" + resultsCsvFileName(locked.game()) + "\"");
    }
    res.set(bhttp::field::content_type, "text/csv; charset=utf-8");
    // Fills in the body length before the reply is returned.
    res.prepare_payload();
    return res;
  };
}

}  // namespace qintara
