#include "sse/student_view.h"

#include "accounting/balance_sheet.h"
#include "accounting/diagnosis.h"
#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/unlocks.h"
#include "types/journal.h"
#include "types/records_json.h"
#include "types/server_context.h"
#include "types/stages.h"

namespace qintara {
namespace {

constexpr size_t kLogLines = 20;

int32_t countLines(const Company& c, std::string_view kind) {
  int32_t n = 0;
  for (const ProdLine& line : c.lines) n += line.kind == kind ? 1 : 0;
  return n;
}

// The text of `object` without its closing brace, ready for more keys.
std::string openObjectText(const Json& object) {
  std::string text = toJsonText(object);
  text.pop_back();
  return text;
}

// The keys of `object` as text to append to an open object: ",k1:v1,...}".
std::string closingKeysText(const Json& object) {
  std::string text = toJsonText(object);
  text[0] = ',';
  return text;
}

// Appends ,"key":value to an open object; the value is JSON text.
void appendKey(std::string& out, std::string_view key, std::string_view valueText) {
  out += ",\"";
  out += key;
  out += "\":";
  out += valueText;
}

const std::string kNullText = "null";

}  // namespace

void to_json(Json& j, const StudentCompanyView& v) {
  j = Json::object();
  j["id"] = v.id;
  j["mode"] = v.mode;
  j["name"] = v.name;
  j["motto"] = v.motto;
  if (!v.inviteCode.empty()) j["inviteCode"] = v.inviteCode;
  j["registered"] = v.registered;
  j["bankrupt"] = v.bankrupt;
  j["stage"] = v.stage;
  j["paidInCapital"] = v.paidInCapital;
  j["retained"] = v.retained;
  j["cash"] = v.cash;
  j["ar"] = v.ar;
  j["arItems"] = v.arItems;
  j["r1Qty"] = v.r1Qty;
  j["r2Qty"] = v.r2Qty;
  j["r1TransitQty"] = v.r1TransitQty;
  j["r2TransitQty"] = v.r2TransitQty;
  j["p1Qty"] = v.p1Qty;
  j["p2Qty"] = v.p2Qty;
  j["p3Qty"] = v.p3Qty;
  j["p4Qty"] = v.p4Qty;
  j["wipP1Qty"] = v.wipP1Qty;
  j["wipP2Qty"] = v.wipP2Qty;
  j["wipP3Qty"] = v.wipP3Qty;
  j["wipP4Qty"] = v.wipP4Qty;
  j["p1AvgCost"] = v.p1AvgCost;
  j["p2AvgCost"] = v.p2AvgCost;
  j["p3AvgCost"] = v.p3AvgCost;
  j["p4AvgCost"] = v.p4AvgCost;
  j["lines"] = v.lines;
  j["manualLines"] = v.manualLines;
  j["semiLines"] = v.semiLines;
  j["autoLines"] = v.autoLines;
  j["factoryOwned"] = v.factoryOwned;
  j["markets"] = v.markets;
  j["marketDevDone"] = v.marketDevDone;
  j["marketDevPaid"] = v.marketDevPaid;
  j["p2DevDone"] = v.p2DevDone;
  j["p2DevPaid"] = v.p2DevPaid;
  j["p3DevDone"] = v.p3DevDone;
  j["p3DevPaid"] = v.p3DevPaid;
  j["p4DevDone"] = v.p4DevDone;
  j["p4DevPaid"] = v.p4DevPaid;
  j["iso9000Done"] = v.iso9000Done;
  j["iso9000Paid"] = v.iso9000Paid;
  j["iso14000Done"] = v.iso14000Done;
  j["iso14000Paid"] = v.iso14000Paid;
  j["p2Unlocked"] = v.p2Unlocked;
  j["p3Unlocked"] = v.p3Unlocked;
  j["p4Unlocked"] = v.p4Unlocked;
  j["hasIso9000"] = v.hasIso9000;
  j["hasIso14000"] = v.hasIso14000;
  j["totalCap"] = v.totalCap;
  j["usedCap"] = v.usedCap;
  j["loans"] = v.loans;
  j["shortLoan"] = v.shortLoan;
  j["longLoan"] = v.longLoan;
  j["emergencyLoan"] = v.emergencyLoan;
  j["totalLiab"] = v.totalLiab;
  j["invValue"] = v.invValue;
  j["fixedNet"] = v.fixedNet;
  j["totalAssets"] = v.totalAssets;
  j["equity"] = v.equity;
  j["creditPenalty"] = v.creditPenalty;
  j["adSpend"] = v.adSpend;
  j["adLocked"] = v.adLocked;
  j["bidSubmitted"] = v.bidSubmitted;
  j["ledger"] = v.ledger;
  j["reportDone"] = v.reportDone;
  j["taxFines"] = v.taxFines;
  j["score"] = v.score;
  j["ratios"] = v.ratios;
  j["history"] = v.history;
  if (!v.diagnoses.empty()) j["diagnoses"] = v.diagnoses;
  j["members"] = v.members;
  j["log"] = v.log;
  j["hasMoreLogs"] = v.hasMoreLogs;
}

StudentCompanyView buildStudentCompanyView(const Company& c, const Game& game, const OnlineCounts& online,
                                           EquityRange range) {
  const Rules& rules = game.rules;
  StudentCompanyView v;
  v.id = c.id;
  v.mode = c.mode;
  v.name = c.name;
  v.motto = c.motto;
  // Team mates can still join while a group company has an empty seat.
  if (c.mode == "trio" && c.members.size() < std::size(kRoles)) v.inviteCode = c.inviteCode;
  v.registered = c.registered;
  v.bankrupt = c.bankrupt;
  v.stage = c.stage;
  v.paidInCapital = c.paidInCapital;
  v.retained = c.retained;
  v.cash = c.cash;
  v.ar = totalAR(c);
  v.arItems = c.arItems;
  v.r1Qty = stockQty(c.r1Batches);
  v.r2Qty = stockQty(c.r2Batches);
  v.r1TransitQty = stockQty(c.r1Transit);
  v.r2TransitQty = stockQty(c.r2Transit);
  v.p1Qty = stockQty(c.p1Batches);
  v.p2Qty = stockQty(c.p2Batches);
  v.p3Qty = stockQty(c.p3Batches);
  v.p4Qty = stockQty(c.p4Batches);
  v.wipP1Qty = stockQty(c.wipP1);
  v.wipP2Qty = stockQty(c.wipP2);
  v.wipP3Qty = stockQty(c.wipP3);
  v.wipP4Qty = stockQty(c.wipP4);
  v.p1AvgCost = avgUnitCost(c.p1Batches, standardUnitCost(rules, "P1"));
  v.p2AvgCost = avgUnitCost(c.p2Batches, standardUnitCost(rules, "P2"));
  v.p3AvgCost = avgUnitCost(c.p3Batches, standardUnitCost(rules, "P3"));
  v.p4AvgCost = avgUnitCost(c.p4Batches, standardUnitCost(rules, "P4"));
  v.lines = c.lines;
  v.manualLines = countLines(c, kLineManual);
  v.semiLines = countLines(c, kLineSemi);
  v.autoLines = countLines(c, kLineAuto);
  v.factoryOwned = c.factoryOwned;
  v.markets = c.markets;
  v.marketDevDone = c.marketDevDone;
  v.marketDevPaid = c.marketDevPaid;
  v.p2DevDone = c.p2DevDone;
  v.p2DevPaid = c.p2DevPaid;
  v.p3DevDone = c.p3DevDone;
  v.p3DevPaid = c.p3DevPaid;
  v.p4DevDone = c.p4DevDone;
  v.p4DevPaid = c.p4DevPaid;
  v.iso9000Done = c.iso9000Done;
  v.iso9000Paid = c.iso9000Paid;
  v.iso14000Done = c.iso14000Done;
  v.iso14000Paid = c.iso14000Paid;
  v.p2Unlocked = isP2Unlocked(c, rules);
  v.p3Unlocked = isP3Unlocked(c, rules);
  v.p4Unlocked = isP4Unlocked(c, rules);
  v.hasIso9000 = hasISO9000(c, rules);
  v.hasIso14000 = hasISO14000(c, rules);
  v.totalCap = totalCap(c);
  v.usedCap = c.usedCap;
  v.loans = c.loans;
  v.shortLoan = loanShortTotal(c);
  v.longLoan = loanLongTotal(c);
  v.emergencyLoan = loanEmergencyTotal(c);
  v.totalLiab = totalLiabilities(c);
  v.invValue = inventoryValue(c);
  v.fixedNet = fixedAssetNet(c);
  v.totalAssets = totalAssets(c);
  v.equity = equity(c);
  v.creditPenalty = c.creditPenalty;
  v.adSpend = c.adSpend;
  v.adLocked = c.adLocked;
  v.bidSubmitted = c.bidSubmitted;
  v.reportDone = c.reportDone;
  v.taxFines = c.taxFines;
  v.score = computeCompanyScore(c, range.highest, range.lowest, rules);
  v.ratios = calcRatios(c);
  v.history = c.history;
  // The members draw up the period's statements themselves before the check,
  // so the server's figures of the period stay hidden until the report passes.
  if (c.stage == kStageReporting && !c.reportDone) {
    if (rules.easyWorkbook) {
      v.ledger = c.ledger;
      v.ledger.netProfit = 0;
    }
    if (!v.history.empty()) v.history.pop_back();
  } else {
    v.ledger = c.ledger;
  }
  v.diagnoses = diagnosePeriod(c, game);
  v.members = memberSummaries(c, online);
  v.log = lastEntries(c.log, kLogLines);
  v.hasMoreLogs = c.log.size() > kLogLines;
  return v;
}

StudentPayloads::StudentPayloads(const Game& game, const OnlineCounts& online, const std::vector<BoardItem>& board,
                                 EquityRange range)
    : game_(game), online_(online), range_(range), companyTexts_(game.companies.size()) {
  for (size_t i = 0; i < game.companies.size(); ++i)
    for (const auto& [role, member] : game.companies[i].members)
      if (!member.token.empty()) seats_.emplace(member.token, Seat{i, role});

  Json head = Json::object();
  head["appName"] = kAppName;
  head["appVersion"] = kAppVersion;
  head["className"] = game.className;
  head["year"] = game.year;
  head["half"] = game.half;
  head["periodLabel"] = periodLabelFor(game.year, game.half, game.rules.periodsPerYear);
  head["groupMode"] = game.groupMode;
  head["marketPhase"] = game.marketPhase;
  head["paused"] = game.paused;
  head["rules"] = game.rules;
  head["demandP1"] = game.demandP1;
  head["demandP2"] = game.demandP2;
  head["demandP3"] = game.demandP3;
  head["demandP4"] = game.demandP4;
  head["forecast"] = game.forecast;
  head["contracts"] = game.contracts;
  head["draftOrder"] = game.draftOrder;
  head["draftIdx"] = game.draftIdx;
  head["timerLabel"] = game.timerLabel;
  head["timerEndAt"] = game.timerEndAt;
  head_ = openObjectText(head);

  Json tail = Json::object();
  tail["board"] = board;
  tail["version"] = game.version;
  tail_ = closingKeysText(tail);
}

const std::string& StudentPayloads::companyText(size_t index) {
  auto& text = companyTexts_[index];
  if (!text) text = toJsonText(buildStudentCompanyView(game_.companies[index], game_, online_, range_));
  return *text;
}

std::string StudentPayloads::build(const std::string& token) {
  const Seat* seat = nullptr;
  if (!token.empty()) {
    auto it = seats_.find(token);
    if (it != seats_.end()) seat = &it->second;
  }
  const Company* company = seat ? &game_.companies[seat->company] : nullptr;

  // A broadcast goes to the whole class, or only to the company it names.
  const bool addressed =
      !game_.broadcast.empty() && (game_.broadcastTo == 0 || (company && company->id == game_.broadcastTo));
  const std::string& me = seat ? companyText(seat->company) : kNullText;

  std::string out;
  out.reserve(head_.size() + me.size() + tail_.size() + 256);
  out += head_;
  appendKey(out, "broadcast", toJsonText(addressed ? game_.broadcast : std::string()));
  appendKey(out, "broadcastPop", toJsonText(addressed && game_.broadcastPop));
  appendKey(out, "broadcastAt", toJsonText(game_.broadcastAt));
  appendKey(out, "me", me);
  appendKey(out, "myRole", toJsonText(seat ? seat->role : std::string()));
  out += tail_;
  return out;
}

std::string buildStudentPayload(const Game& game, const std::string& token, const OnlineCounts& online,
                                const std::vector<BoardItem>& board, int32_t highestEquity, int32_t lowestEquity) {
  return StudentPayloads(game, online, board, EquityRange{highestEquity, lowestEquity}).build(token);
}

}  // namespace qintara
