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
  for (Material m : kMaterials) w(spec(m).qtyKey, v.rawQty[m]);
  for (Material m : kMaterials) w(spec(m).transitQtyKey, v.transitQty[m]);
  for (Product p : kProducts) w(spec(p).qtyKey, v.goodsQty[p]);
  for (Product p : kProducts) w(spec(p).wipQtyKey, v.wipQty[p]);
  for (Product p : kProducts) w(spec(p).avgCostKey, v.avgCost[p]);
  w("lines", v.lines);
  for (LineKind k : kLineKinds) w(spec(k).countKey, v.lineCount[k]);
  w("factoryOwned", v.factoryOwned);
  w("markets", v.markets);
  w("marketDevDone", v.marketDevDone);
  w("marketDevPaid", v.marketDevPaid);
  for (Research x : kResearch) {
    w(spec(x).doneKey, v.research[x].done);
    w(spec(x).paidKey, v.research[x].paid);
  }
  for (Research x : kResearch) w(spec(x).reachedKey, v.researchDone[x]);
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
  for (Material m : kMaterials) {
    v.rawQty[m] = stockQty(c.raw[m]);
    v.transitQty[m] = stockQty(c.transit[m]);
  }
  for (Product p : kProducts) {
    v.goodsQty[p] = stockQty(c.goods[p]);
    v.wipQty[p] = stockQty(c.wip[p]);
    v.avgCost[p] = avgUnitCost(c.goods[p], standardUnitCost(rules, p));
  }
  v.lines = c.lines;
  for (const ProdLine& line : c.lines)
    if (const auto k = lineKindOf(line.kind)) v.lineCount[*k] += 1;
  v.factoryOwned = c.factoryOwned;
  v.markets = c.markets;
  v.marketDevDone = c.marketDevDone;
  v.marketDevPaid = c.marketDevPaid;
  v.research = c.research;
  for (Research x : kResearch) v.researchDone[x] = researchDone(c, rules, x);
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

StudentDocuments::StudentDocuments(const Game& game, const OnlineCounts& online,
                                   const std::vector<BoardItem>& board, EquityRange range)
    : game_(game), online_(online), range_(range), companies_(game.companies.size()) {
  for (size_t i = 0; i < game.companies.size(); ++i)
    for (const auto& [role, member] : game.companies[i].members)
      if (!member.token.empty()) seats_.emplace(member.token, Seat{i, role});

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
  for (Product p : kProducts) addHead(spec(p).demandKey, game.demand[p]);
  addHead("forecast", game.forecast);
  addHead("contracts", game.contracts);
  addHead("draftOrder", game.draftOrder);
  addHead("draftIdx", game.draftIdx);
  addHead("timerLabel", game.timerLabel);
  addHead("timerEndAt", game.timerEndAt);

  ObjectWriter addTail(tail_);
  addTail("board", board);
  addTail("version", game.version);
}

StudentDocuments::Request StudentDocuments::request(const std::string& token) {
  const Seat* seat = nullptr;
  if (!token.empty()) {
    auto it = seats_.find(token);
    if (it != seats_.end()) seat = &it->second;
  }
  const Company* company = seat ? &game_.companies[seat->company] : nullptr;

  // A broadcast goes to the whole class, or only to the company it names.
  const bool addressed =
      !game_.broadcast.empty() && (game_.broadcastTo == 0 || (company && company->id == game_.broadcastTo));
  Request r;
  appendKey(r.before, "broadcast", toJsonText(addressed ? game_.broadcast : std::string()));
  appendKey(r.before, "broadcastPop", toJsonText(addressed && game_.broadcastPop));
  appendKey(r.before, "broadcastAt", toJsonText(game_.broadcastAt));
  appendKey(r.before, "me", seat ? std::string_view() : std::string_view("null"));
  appendKey(r.after, "myRole", toJsonText(seat ? seat->role : std::string()));
  if (seat) {
    r.company = seat->company;
    auto& view = companies_[seat->company];
    if (!view) view = buildStudentCompanyView(*company, game_, online_, range_);
  }
  return r;
}

void StudentDocuments::encode() {
  headText_ = std::make_shared<const std::string>(openObjectText(head_));
  tailText_ = std::make_shared<const std::string>(closingKeysText(tail_));
  companyTexts_.resize(companies_.size());
  for (size_t i = 0; i < companies_.size(); ++i)
    if (companies_[i]) companyTexts_[i] = std::make_shared<const std::string>(toJsonText(*companies_[i]));
}

ViewText StudentDocuments::assemble(const Request& r) const {
  std::vector<ViewText::Piece> pieces{headText_, std::make_shared<const std::string>(r.before)};
  if (r.company) pieces.push_back(companyTexts_[*r.company]);
  pieces.push_back(std::make_shared<const std::string>(r.after));
  pieces.push_back(tailText_);
  return ViewText(std::move(pieces));
}

std::string buildStudentPayload(const Game& game, const std::string& token, const OnlineCounts& online,
                                const std::vector<BoardItem>& board, int32_t highestEquity, int32_t lowestEquity) {
  StudentDocuments documents(game, online, board, EquityRange{highestEquity, lowestEquity});
  auto request = documents.request(token);
  documents.encode();
  return documents.assemble(request).joined();
}

}  // namespace qintara
