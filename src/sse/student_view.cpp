#include "sse/student_view.h"

#include "accounting/balance_sheet.h"
#include "accounting/diagnosis.h"
#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/unlocks.h"
#include "sse/object_writer.h"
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

}  // namespace

void to_json(Json& j, const StudentCompanyView& v) {
  ObjectWriter w(j);
  w("id", v.id);
  w("mode", v.mode);
  w("name", v.name);
  w("motto", v.motto);
  if (!v.inviteCode.empty()) w("inviteCode", v.inviteCode);
  w("registered", v.registered);
  w("bankrupt", v.bankrupt);
  w("stage", v.stage);
  w("paidInCapital", v.paidInCapital);
  w("retained", v.retained);
  w("cash", v.cash);
  w("ar", v.ar);
  w("arItems", v.arItems);
  w("r1Qty", v.r1Qty);
  w("r2Qty", v.r2Qty);
  w("r1TransitQty", v.r1TransitQty);
  w("r2TransitQty", v.r2TransitQty);
  w("p1Qty", v.p1Qty);
  w("p2Qty", v.p2Qty);
  w("p3Qty", v.p3Qty);
  w("p4Qty", v.p4Qty);
  w("wipP1Qty", v.wipP1Qty);
  w("wipP2Qty", v.wipP2Qty);
  w("wipP3Qty", v.wipP3Qty);
  w("wipP4Qty", v.wipP4Qty);
  w("p1AvgCost", v.p1AvgCost);
  w("p2AvgCost", v.p2AvgCost);
  w("p3AvgCost", v.p3AvgCost);
  w("p4AvgCost", v.p4AvgCost);
  w("lines", v.lines);
  w("manualLines", v.manualLines);
  w("semiLines", v.semiLines);
  w("autoLines", v.autoLines);
  w("factoryOwned", v.factoryOwned);
  w("markets", v.markets);
  w("marketDevDone", v.marketDevDone);
  w("marketDevPaid", v.marketDevPaid);
  w("p2DevDone", v.p2DevDone);
  w("p2DevPaid", v.p2DevPaid);
  w("p3DevDone", v.p3DevDone);
  w("p3DevPaid", v.p3DevPaid);
  w("p4DevDone", v.p4DevDone);
  w("p4DevPaid", v.p4DevPaid);
  w("iso9000Done", v.iso9000Done);
  w("iso9000Paid", v.iso9000Paid);
  w("iso14000Done", v.iso14000Done);
  w("iso14000Paid", v.iso14000Paid);
  w("p2Unlocked", v.p2Unlocked);
  w("p3Unlocked", v.p3Unlocked);
  w("p4Unlocked", v.p4Unlocked);
  w("hasIso9000", v.hasIso9000);
  w("hasIso14000", v.hasIso14000);
  w("totalCap", v.totalCap);
  w("usedCap", v.usedCap);
  w("loans", v.loans);
  w("shortLoan", v.shortLoan);
  w("longLoan", v.longLoan);
  w("emergencyLoan", v.emergencyLoan);
  w("totalLiab", v.totalLiab);
  w("invValue", v.invValue);
  w("fixedNet", v.fixedNet);
  w("totalAssets", v.totalAssets);
  w("equity", v.equity);
  w("creditPenalty", v.creditPenalty);
  w("adSpend", v.adSpend);
  w("adLocked", v.adLocked);
  w("bidSubmitted", v.bidSubmitted);
  w("ledger", v.ledger);
  w("reportDone", v.reportDone);
  w("taxFines", v.taxFines);
  w("score", v.score);
  w("ratios", v.ratios);
  w("history", v.history);
  if (!v.diagnoses.empty()) w("diagnoses", v.diagnoses);
  w("members", v.members);
  w("log", v.log);
  w("hasMoreLogs", v.hasMoreLogs);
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

StudentDocuments::StudentDocuments(const Game& game, std::shared_ptr<const SeatTable> seats,
                                   const OnlineCounts& online, const std::vector<BoardItem>& board,
                                   EquityRange range)
    : game_(game),
      online_(online),
      board_(board),
      range_(range),
      seats_(std::move(seats)),
      broadcast_(game.broadcast),
      broadcastPop_(game.broadcastPop),
      broadcastAt_(game.broadcastAt),
      broadcastTo_(game.broadcastTo),
      version_(game.version),
      companies_(game.companies.size()),
      addressed_(game.companies.size()) {
  ObjectWriter addHead(head_);
  addHead("appName", kAppName);
  addHead("appVersion", kAppVersion);
  addHead("className", game.className);
  addHead("year", game.year);
  addHead("half", game.half);
  addHead("periodLabel", periodLabelFor(game.year, game.half, game.rules.periodsPerYear));
  addHead("groupMode", game.groupMode);
  addHead("marketPhase", game.marketPhase);
  addHead("paused", game.paused);
  addHead("rules", game.rules);
  addHead("demandP1", game.demandP1);
  addHead("demandP2", game.demandP2);
  addHead("demandP3", game.demandP3);
  addHead("demandP4", game.demandP4);
  addHead("forecast", game.forecast);
  addHead("contracts", game.contracts);
  addHead("draftOrder", game.draftOrder);
  addHead("draftIdx", game.draftIdx);
  addHead("timerLabel", game.timerLabel);
  addHead("timerEndAt", game.timerEndAt);
}

void StudentDocuments::request(std::string_view token) {
  const SeatPosition* seat = seats_->find(token);
  if (!seat) return;
  roles_.emplace(seat->role);
  auto& view = companies_[seat->company];
  if (view) return;
  const Company& company = game_.companies[seat->company];
  view = buildStudentCompanyView(company, game_, online_, range_);
  // A broadcast goes to the whole class, or only to the company it names.
  addressed_[seat->company] = broadcastTo_ == 0 || company.id == broadcastTo_;
}

std::shared_ptr<const StudentViews> StudentDocuments::encode() {
  auto views = std::make_shared<StudentViews>();
  for (auto it = head_.begin(); it != head_.end(); ++it) views->head_.push_back(keyJson(it.key(), it.value()));
  // Without a broadcast every student gets the empty one.
  const bool any = !broadcast_.empty();
  views->broadcast_[0] = keyJson("broadcast", std::string());
  views->broadcast_[1] = keyJson("broadcast", any ? broadcast_ : std::string());
  views->broadcastPop_[0] = keyJson("broadcastPop", false);
  views->broadcastPop_[1] = keyJson("broadcastPop", any && broadcastPop_);
  views->broadcastAt_ = keyJson("broadcastAt", broadcastAt_);
  views->noCompany_ = keyText("me", "null");
  views->noRole_ = keyJson("myRole", std::string());
  for (const auto& role : roles_) views->roles_.emplace(role, keyJson("myRole", role));
  views->board_ = keyJson("board", board_);
  views->version_ = keyJson("version", version_);
  views->companies_.resize(companies_.size());
  for (size_t i = 0; i < companies_.size(); ++i)
    if (companies_[i]) views->companies_[i] = keyJson("me", *companies_[i]);
  views->addressed_ = addressed_;
  views->toWholeClass_ = broadcastTo_ == 0;
  views->seats_ = std::move(seats_);
  return views;
}

std::optional<ViewText> StudentViews::assemble(std::string_view token, bool onlyCovered) const {
  const SeatPosition* seat = seats_->find(token);
  const KeyTextRef* company = seat && seat->company < companies_.size() && companies_[seat->company]
                                  ? &companies_[seat->company]
                                  : nullptr;
  if (onlyCovered && !token.empty() && !company) return std::nullopt;
  auto role = company ? roles_.find(seat->role) : roles_.end();
  const bool addressed = company ? addressed_[seat->company] : toWholeClass_;
  std::vector<KeyTextRef> keys = head_;
  keys.reserve(head_.size() + 7);
  keys.push_back(broadcast_[addressed]);
  keys.push_back(broadcastPop_[addressed]);
  keys.push_back(broadcastAt_);
  keys.push_back(company ? *company : noCompany_);
  keys.push_back(role != roles_.end() ? role->second : noRole_);
  keys.push_back(board_);
  keys.push_back(version_);
  return ViewText(std::move(keys));
}

ViewText StudentViews::view(std::string_view token) const { return *assemble(token, false); }

std::optional<ViewText> StudentViews::coveredView(std::string_view token) const { return assemble(token, true); }

std::string buildStudentPayload(const Game& game, const std::string& token, const OnlineCounts& online,
                                const std::vector<BoardItem>& board, int32_t highestEquity, int32_t lowestEquity) {
  StudentDocuments documents(game, SeatTable::of(game), online, board, EquityRange{highestEquity, lowestEquity});
  documents.request(token);
  return documents.encode()->view(token).joined();
}

}  // namespace qintara
