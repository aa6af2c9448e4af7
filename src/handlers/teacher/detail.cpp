#include "handlers/teacher/detail.h"

#include <charconv>
#include <optional>

#include "accounting/balance_sheet.h"
#include "accounting/ratios.h"
#include "engine/engine_common.h"
#include "engine/period.h"
#include "engine/report_record.h"
#include "engine/score.h"
#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "sse/query.h"
#include "game/records_json.h"

namespace qintara {
namespace {

// A decimal integer with an optional sign; anything else, or a number outside
// 32 bits, reads as 0 (no company has id 0).
int32_t parseID(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// The company's report checks in sum: verdicts, and per item how often it was
// compared and wrong; with the fines it has paid in all.
Json reportRecordJson(const Company& c, const Rules& rules) {
  ReportRecord record;
  tallyReportChecks(record, c.reportChecks, rules);
  Json items = Json::array();
  for (size_t i = 0; i < kReportItemCount; ++i) {
    const ReportItemInfo& info = reportItems()[i];
    items.push_back({{"key", info.key}, {"name", info.name}, {"wrong", record.items[i].wrong},
                     {"checked", record.items[i].checked}});
  }
  return {{"checks", record.checks}, {"passes", record.passes}, {"warnings", record.warnings},
          {"fines", record.fines}, {"fineTotal", c.taxFines}, {"items", std::move(items)}};
}

}  // namespace

Json companyDetailReply(const Game& game, int32_t companyId) {
  const Company* co = game.findCompany(companyId);
  if (!co) return envelope(false, kMsgNoCompany);
  const EquityRange range = equityRange(game);
  // A company that sits out the open period has no figures of it: what its
  // ledger holds is of an earlier period, and shows in its history.
  const bool waiting = sitsOutOpenPeriod(game, *co);
  std::optional<CompanyState> notBegun;
  if (waiting) clearPeriodFigures(notBegun.emplace(*co));
  const CompanyState& shown = notBegun ? *notBegun : static_cast<const CompanyState&>(*co);
  Json j = envelope(true, "ok");
  j["id"] = co->id;
  j["name"] = co->name;
  j["mode"] = co->mode;
  j["bankrupt"] = co->bankrupt;
  j["stage"] = co->stage;
  j["waiting"] = waiting;
  j["paidInCapital"] = co->paidInCapital;
  j["retained"] = co->retained;
  j["cash"] = co->cash;
  j["ar"] = totalAR(*co);
  j["invValue"] = inventoryValue(*co);
  j["fixedNet"] = fixedAssetNet(*co);
  j["totalAssets"] = totalAssets(*co);
  j["totalLiab"] = totalLiabilities(*co);
  j["equity"] = equity(*co);
  j["score"] = computeCompanyScore(*co, range.highest, range.lowest, game.rules);
  j["ratios"] = calcRatios(shown);
  j["lines"] = co->lines;
  j["loans"] = co->loans;
  j["ledger"] = shown.ledger;
  j["history"] = co->history;
  j["reportRecord"] = reportRecordJson(*co, game.rules);
  j["log"] = co->log;
  j["audit"] = co->audit;
  return j;
}

http::Handler handleTeacherCompanyDetail(ServerContext& ctx) {
  return [&ctx](const http::Incoming& in) {
    const int32_t id = parseID(queryValue(in.query(), "id"));
    Json body;
    {
      StateLock locked(ctx.state);
      body = companyDetailReply(locked.game(), id);
    }
    return writeJSON(in, body);
  };
}

}  // namespace qintara
