#include "sse/student_view.h"

#include "accounting/balance_sheet.h"
#include "accounting/diagnosis.h"
#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/ratios.h"
#include "accounting/unlocks.h"
#include "sse/object_writer.h"
#include "types/journal.h"
#include "types/records_json.h"
#include "types/server_context.h"
#include "types/stages.h"

namespace qintara {
namespace {

constexpr size_t kLogLines = 20;

// The kinds of production line as the page lists them, in catalog order.
Json lineKindsJSON() {
  Json list = Json::array();
  for (LineKind k : kLineKinds) {
    Json item;
    ObjectWriter w(item);
    w("kind", spec(k).code);
    w("label", spec(k).label);
    w("capacity", spec(k).capacity);
    w("maintenance", spec(k).maintenance);
    list.push_back(std::move(item));
  }
  return list;
}

// The text of `object` without its closing brace, ready for more keys.
std::string openObjectText(const Json& object) {
  std::string text = toJSONText(object);
  text.pop_back();
  return text;
}

// The keys of `object` as text to append to an open object: ",k1:v1,...}".
std::string closingKeysText(const Json& object) {
  std::string text = toJSONText(object);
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

StudentCompanyView gatherStudentCompanyView(const Company& c, const Game& game, const OnlineCounts& online,
                                            EquityRange range) {
  StudentCompanyView v;
  v.company = c;
  v.score = computeCompanyScore(c, range.highest, range.lowest, game.rules);
  v.diagnoses = diagnosePeriod(c, game);
  v.members = memberSummaries(c, online);
  v.log = lastEntries(c.log, kLogLines);
  v.hasMoreLogs = c.log.size() > kLogLines;
  return v;
}

Json studentCompanyJSON(const StudentCompanyView& view, const Rules& rules) {
  const CompanyState& c = view.company;
  // The members draw up the period's statements themselves before the check,
  // so the server's figures of the period stay hidden until the report passes.
  const bool booksHidden = c.stage == kStageReporting && !c.reportDone;
  PeriodLedger ledger;
  if (!booksHidden || rules.easyWorkbook) ledger = c.ledger;
  if (booksHidden && rules.easyWorkbook) ledger.netProfit = 0;
  const size_t historyRows = booksHidden && !c.history.empty() ? c.history.size() - 1 : c.history.size();
  PerLineKind<int32_t> lineCount;
  for (const ProdLine& line : c.lines)
    if (const auto k = lineKindOf(line.kind)) lineCount[*k] += 1;

  Json j;
  ObjectWriter w(j);
  w("id", c.id);
  w("mode", c.mode);
  w("name", c.name);
  w("motto", c.motto);
  // Team mates can still join while a group company has an empty seat.
  if (c.mode == CompanyMode::kTrio && c.members.size() < std::size(kRoles) && !c.inviteCode.empty())
    w("inviteCode", c.inviteCode);
  w("registered", c.registered);
  w("bankrupt", c.bankrupt);
  w("stage", c.stage);
  w("paidInCapital", c.paidInCapital);
  w("retained", c.retained);
  w("cash", c.cash);
  w("ar", totalAR(c));
  w("arItems", c.arItems);
  for (Material m : kMaterials) w(spec(m).qtyKey, stockQty(c.raw[m]));
  for (Material m : kMaterials) w(spec(m).transitQtyKey, stockQty(c.transit[m]));
  for (Product p : kProducts) w(spec(p).qtyKey, stockQty(c.goods[p]));
  for (Product p : kProducts) w(spec(p).wipQtyKey, stockQty(c.wip[p]));
  for (Product p : kProducts) w(spec(p).avgCostKey, avgUnitCost(c.goods[p], standardUnitCost(rules, p)));
  w("lines", c.lines);
  for (LineKind k : kLineKinds) w(spec(k).countKey, lineCount[k]);
  w("factoryOwned", c.factoryOwned);
  w("markets", c.markets);
  w("marketDevDone", c.marketDevDone);
  w("marketDevPaid", c.marketDevPaid);
  for (Research x : kResearch) {
    w(spec(x).doneKey, c.research[x].done);
    w(spec(x).paidKey, c.research[x].paid);
  }
  for (Research x : kResearch) w(spec(x).reachedKey, researchDone(c, rules, x));
  w("totalCap", totalCap(c));
  w("usedCap", c.usedCap);
  w("loans", c.loans);
  w("shortLoan", loanShortTotal(c));
  w("longLoan", loanLongTotal(c));
  w("emergencyLoan", loanEmergencyTotal(c));
  w("totalLiab", totalLiabilities(c));
  w("invValue", inventoryValue(c));
  w("fixedNet", fixedAssetNet(c));
  w("totalAssets", totalAssets(c));
  w("equity", equity(c));
  w("creditPenalty", c.creditPenalty);
  w("adSpend", c.adSpend);
  w("adLocked", c.adLocked);
  w("bidSubmitted", c.bidSubmitted);
  w("ledger", ledger);
  w("reportDone", c.reportDone);
  w("taxFines", c.taxFines);
  w("score", view.score);
  w("ratios", calcRatios(c));
  w("history", std::vector<PeriodHistory>(c.history.begin(), c.history.begin() + static_cast<ptrdiff_t>(historyRows)));
  if (!view.diagnoses.empty()) w("diagnoses", view.diagnoses);
  w("members", view.members);
  w("log", view.log);
  w("hasMoreLogs", view.hasMoreLogs);
  return j;
}

StudentDocuments::StudentDocuments(const Game& game, const OnlineCounts& online,
                                   const std::vector<BoardItem>& board, EquityRange range)
    : game_(game), online_(online), range_(range), rules_(game.rules), companies_(game.companies.size()) {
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
  addHead("lineKinds", lineKindsJSON());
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
  appendKey(r.before, "broadcast", toJSONText(addressed ? game_.broadcast : std::string()));
  appendKey(r.before, "broadcastPop", toJSONText(addressed && game_.broadcastPop));
  appendKey(r.before, "broadcastAt", toJSONText(game_.broadcastAt));
  appendKey(r.before, "me", seat ? std::string_view() : std::string_view("null"));
  appendKey(r.after, "myRole", toJSONText(seat ? seat->role : std::string()));
  if (seat) {
    r.company = seat->company;
    auto& view = companies_[seat->company];
    if (!view) view = gatherStudentCompanyView(*company, game_, online_, range_);
  }
  return r;
}

void StudentDocuments::encode() {
  headText_ = std::make_shared<const std::string>(openObjectText(head_));
  tailText_ = std::make_shared<const std::string>(closingKeysText(tail_));
  companyTexts_.resize(companies_.size());
  for (size_t i = 0; i < companies_.size(); ++i)
    if (companies_[i])
      companyTexts_[i] = std::make_shared<const std::string>(toJSONText(studentCompanyJSON(*companies_[i], rules_)));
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
