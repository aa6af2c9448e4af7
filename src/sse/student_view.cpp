/*
 * Builds the students' view for one moment of the game and encodes it into keyed texts, which each
 * stream then assembles for its own token. StudentDocuments snapshots the game when constructed
 * and writes the shared head keys there. request marks which companies and roles have a stream,
 * gather builds each marked company's view on the pool, and encode turns head and company pieces
 * into KeyText values. encode reuses cached pieces whose text or view has not changed and adds a
 * patch against the previous company text when that is shorter. StudentViews then picks the
 * company, role and broadcast keys for each token; buildStudentPayload runs request, gather and
 * encode once for a single token.
 */
#include "sse/student_view.h"

#include <algorithm>

#include "accounting/balance_sheet.h"
#include "accounting/diagnosis.h"
#include "accounting/fifo.h"
#include "accounting/lines.h"
#include "accounting/ratios.h"
#include "accounting/unlocks.h"
#include "engine/engine_common.h"
#include "engine/period.h"
#include "engine/draft_clock.h"
#include "sse/object_writer.h"
#include "sse/rule_book.h"
#include "game/journal.h"
#include "game/records_json.h"
#include "server/server_context.h"
#include "game/stages.h"

namespace qintara {
namespace {

// The number of newest log entries a company view carries; hasMoreLogs tells the page that older
// entries exist.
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

}  // namespace

// Collects everything studentCompanyJSON reads apart from the rules into one comparable value.
// encode compares this value with the cached one to decide whether the company needs encoding
// again.
StudentCompanyView gatherStudentCompanyView(const Company& c, const Game& game, const OnlineCounts& online,
                                            EquityRange range) {
  StudentCompanyView v;
  v.company = c;
  v.waiting = sitsOutOpenPeriod(game, c);
  // The score is placed between the highest and lowest equity of the class, which the caller
  // passes in the range.
  v.score = computeCompanyScore(c, range.highest, range.lowest, game.rules);
  // What a waiting company's ledger, advertising and capacity hold is of an
  // earlier period: the members see the open period as not begun for them,
  // without comments on a period they were not in.
  if (v.waiting)
    clearPeriodFigures(v.company);
  else
    v.diagnoses = diagnosePeriod(c, game);
  v.members = memberSummaries(c, online);
  v.log = lastEntries(c.log, kLogLines);
  v.hasMoreLogs = c.log.size() > kLogLines;
  v.draftTurnSec = draftTurnSeconds(game, c.id);
  return v;
}

Json studentCompanyJSON(const StudentCompanyView& view, const Rules& rules) {
  const CompanyState& c = view.company;
  // The members draw up the period's statements themselves before the check,
  // so the server's figures of the period stay hidden until the report passes.
  const bool booksHidden = c.stage == kStageReporting && !c.reportDone;
  // While the books are hidden and the workbook is not easy, the ledger stays default-constructed.
  // With an easy workbook it is shown with only the net profit zeroed.
  PeriodLedger ledger;
  if (!booksHidden || rules.easyWorkbook) ledger = c.ledger;
  if (booksHidden && rules.easyWorkbook) ledger.netProfit = 0;
  // While hidden, the last history row is held back, so four rows show as three. An empty history
  // stays empty instead of wrapping below zero.
  const size_t historyRows = booksHidden && !c.history.empty() ? c.history.size() - 1 : c.history.size();
  // Lines whose kind lineKindOf does not recognise are left out of every count.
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
  // This key is written only when true, so a company that is not waiting has no "waiting" key at
  // all.
  if (view.waiting) w("waiting", true);
  w("paidInCapital", c.paidInCapital);
  w("retained", c.retained);
  w("cash", c.cash);
  w("ar", totalAR(c));
  w("arItems", c.arItems);
  // These keys come from the catalog specs in catalog order. The field names therefore stay in the
  // same order from one tick to the next, which the patch in companyKey requires.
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
  // Only the first historyRows rows are copied, which leaves out the hidden row.
  w("history", std::vector<PeriodHistory>(c.history.begin(), c.history.begin() + static_cast<ptrdiff_t>(historyRows)));
  // Optional keys such as inviteCode, waiting and diagnoses change the list of field names, and
  // then no patch is made against the previous text.
  if (!view.diagnoses.empty()) w("diagnoses", view.diagnoses);
  w("members", view.members);
  w("log", view.log);
  w("hasMoreLogs", view.hasMoreLogs);
  w("draftTurnSec", view.draftTurnSec);
  return j;
}

// companies_, requested_ and addressed_ get one slot per position in game.companies, which is the
// position a seat's company field indexes.
StudentDocuments::StudentDocuments(const Game& game, std::shared_ptr<const SeatTable> seats,
                                   const OnlineCounts& online, KeyTextRef board, EquityRange range)
    : game_(game),
      online_(online),
      board_(std::move(board)),
      range_(range),
      rules_(game.rules),
      seats_(std::move(seats)),
      broadcast_(game.broadcast),
      broadcastPop_(game.broadcastPop),
      broadcastAt_(game.broadcastAt),
      broadcastTo_(game.broadcastTo),
      version_(game.version),
      companies_(game.companies.size()),
      requested_(game.companies.size()),
      addressed_(game.companies.size()) {
  // The head keys are written once here; encode compares each one by name with the cache.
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
  addHead("ruleBook", ruleBookJSON(game.rules));
  for (Product p : kProducts) addHead(spec(p).demandKey, game.demand[p]);
  addHead("forecast", game.forecast);
  addHead("contracts", game.contracts);
  addHead("draftOrder", game.draftOrder);
  addHead("draftIdx", game.draftIdx);
  addHead("timerLabel", game.timerLabel);
  addHead("timerEndAt", game.timerEndAt);
  addHead("draftHeldRem", heldDraftSeconds(game));
  addHead("peerRatingOpen", game.peerRatingOpen);
}

// A token without a seat adds nothing. A seated token marks its company's slot and its role code,
// and a repeated token just sets the same flags again.
void StudentDocuments::request(std::string_view token) {
  const SeatPosition* seat = seats_->find(token);
  if (!seat) return;
  roles_.emplace(codeOf(seat->role));
  const Company& company = game_.companies[seat->company];
  // A broadcast goes to the whole class, or only to the company it names.
  addressed_[seat->company] = broadcastTo_ == 0 || company.id == broadcastTo_;
  requested_[seat->company] = true;
}

// Only requested companies are gathered. Each pool task writes only its own companies_ slot, so
// the tasks share no written state.
void StudentDocuments::gather(EncodePool& pool) {
  std::vector<size_t> companies;
  for (size_t i = 0; i < requested_.size(); ++i)
    if (requested_[i]) companies.push_back(i);
  pool.forEach(companies.size(), [&](size_t n) {
    const size_t i = companies[n];
    companies_[i] = gatherStudentCompanyView(game_.companies[i], game_, online_, range_);
  });
}

namespace {

// `fresh`, or the cached key of the same text, which keeps its compressed form.
KeyTextRef sameOrFresh(std::unordered_map<std::string, KeyTextRef>& cached, KeyTextRef fresh) {
  // operator[] adds an empty entry for a key not seen before, and that entry then takes fresh.
  // Comparing hashes first avoids comparing long texts that differ.
  KeyTextRef& kept = cached[std::string(fresh->key())];
  if (!kept || kept->hash() != fresh->hash() || kept->text() != fresh->text()) kept = std::move(fresh);
  return kept;
}

using CompanyFields = std::vector<std::pair<std::string, std::string>>;

// The members of a JSON object as name and value texts, in order.
CompanyFields fieldTexts(const Json& object) {
  CompanyFields fields;
  fields.reserve(object.size());
  // Each value becomes JSON text once, so comparing with the previous fields is plain text
  // comparison.
  for (auto it = object.begin(); it != object.end(); ++it) fields.emplace_back(it.key(), toJSONText(it.value()));
  return fields;
}

// `"name":value` of each field, joined with commas, in braces.
std::string fieldsObject(const CompanyFields& fields, const CompanyFields* onlyChangedFrom) {
  std::string text = "{";
  for (size_t i = 0; i < fields.size(); ++i) {
    // The caller makes sure both lists have the same names in the same order, and unchanged values
    // are skipped. For example, a:1,b:2 against a previous a:1,b:3 gives {"b":2}.
    if (onlyChangedFrom && (*onlyChangedFrom)[i].second == fields[i].second) continue;
    // Text that is still only "{" means no field has been written yet, so no comma goes before the
    // first one.
    if (text.size() > 1) text += ',';
    text += toJSONText(Json(fields[i].first));
    text += ':';
    text += fields[i].second;
  }
  text += '}';
  return text;
}

bool sameFieldNames(const CompanyFields& a, const CompanyFields& b) {
  // The four-iterator std::equal also returns false when the two lists differ in length.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first; });
}

// The "me" key of these fields, with the patch from `previous` when its
// fields have the same names and the patch takes less than two thirds of the
// whole text.
KeyTextRef companyKey(const CompanyFields& fields, const KeyTextRef& previous, const CompanyFields* previousFields) {
  std::string whole = fieldsObject(fields, nullptr);
  KeyPatch patch;
  if (previous && sameFieldNames(fields, *previousFields)) {
    std::string changed = fieldsObject(fields, previousFields);
    // A patch is kept only when it is under two thirds of the whole text: a 300-character whole
    // accepts a patch of at most 199 characters. The patch carries the previous key's hash, with
    // the changed fields under kCompanyPatchKey.
    if (changed.size() * 3 < whole.size() * 2) patch = {previous->hash(), keyText(kCompanyPatchKey, changed)};
  }
  // Without a previous key, with different field names, or with a patch that is too long, the key
  // carries a default KeyPatch.
  return std::make_shared<const KeyText>("me", whole, std::move(patch));
}

}  // namespace

std::shared_ptr<const StudentViews> StudentDocuments::encode(StudentViewCache& cache, EncodePool& pool) {
  auto views = std::make_shared<StudentViews>();
  // The companies' keys depend on the rules too: a change of rules encodes them all.
  bool rulesKept = true;
  for (auto it = head_.begin(); it != head_.end(); ++it) {
    const auto before = cache.head_.find(it.key());
    const KeyTextRef previous = before == cache.head_.end() ? nullptr : before->second;
    views->head_.push_back(sameOrFresh(cache.head_, keyJSON(it.key(), it.value())));
    // The rules count as kept only when sameOrFresh returned the very pointer cached before, which
    // means its text matched. A first encode has no previous entry, so every company is encoded
    // afresh.
    if (it.key() == "rules") rulesKept = previous && previous == views->head_.back();
  }
  // Without a broadcast every student gets the empty one.
  const bool any = !broadcast_.empty();
  // Slot 0 serves streams a broadcast does not address and slot 1 serves those it does; assemble
  // indexes these with its addressed flag.
  views->broadcast_[0] = keyJSON("broadcast", std::string());
  views->broadcast_[1] = keyJSON("broadcast", any ? broadcast_ : std::string());
  views->broadcastPop_[0] = keyJSON("broadcastPop", false);
  views->broadcastPop_[1] = keyJSON("broadcastPop", any && broadcastPop_);
  views->broadcastAt_ = keyJSON("broadcastAt", broadcastAt_);
  // Served to tokens without a seat, or whose company was not gathered.
  views->noCompany_ = keyText("me", "null");
  views->noRole_ = keyJSON("myRole", std::string());
  // One myRole key is made for each role code that request recorded.
  for (const auto& role : roles_) views->roles_.emplace(role, keyJSON("myRole", role));
  views->board_ = std::move(board_);
  views->version_ = keyJSON("version", version_);
  views->companies_.resize(companies_.size());
  std::vector<size_t> gathered;
  for (size_t i = 0; i < companies_.size(); ++i)
    if (companies_[i]) gathered.push_back(i);
  // fields is indexed by position in gathered, not by company index.
  std::vector<CompanyFields> fields(gathered.size());
  pool.forEach(gathered.size(), [&](size_t n) {
    const size_t i = gathered[n];
    const StudentCompanyView& view = *companies_[i];
    const auto found = cache.companies_.find(view.company.id);
    const StudentViewCache::Encoded* before = found == cache.companies_.end() ? nullptr : &found->second;
    // A company is reused when the rules are kept, the cache has an entry for its id and the
    // gathered view is equal to the cached one. Its cached key and field texts then serve as they
    // are.
    if (rulesKept && before && before->view == view) {
      views->companies_[i] = before->me;
      // The entry moved from here is never read again, because cache.companies_ is replaced after
      // this loop.
      fields[n] = std::move(found->second.fields);  // each task touches its own company's entry alone
      return;
    }
    fields[n] = fieldTexts(studentCompanyJSON(view, rules_));
    // The previous key and its field texts give companyKey the base for a patch.
    views->companies_[i] = companyKey(fields[n], before ? before->me : nullptr, before ? &before->fields : nullptr);
  });
  // The cache keeps this tick's companies only: one that left the class or
  // has no stream open is encoded afresh when it is next served.
  std::unordered_map<int32_t, StudentViewCache::Encoded> kept;
  kept.reserve(gathered.size());
  for (size_t n = 0; n < gathered.size(); ++n) {
    const size_t i = gathered[n];
    // Entries are keyed by company id rather than by position, so the lookup in the task above
    // finds a company even if its position has changed.
    kept.insert_or_assign(companies_[i]->company.id, StudentViewCache::Encoded{std::move(*companies_[i]),
                                                                               views->companies_[i], std::move(fields[n])});
  }
  cache.companies_ = std::move(kept);
  views->addressed_ = addressed_;
  views->toWholeClass_ = broadcastTo_ == 0;
  // The board, the seat table and the gathered views have been moved out by now, so encode runs
  // once per StudentDocuments.
  views->seats_ = std::move(seats_);
  return views;
}

std::optional<ViewText> StudentViews::assemble(std::string_view token, bool onlyCovered) const {
  const SeatPosition* seat = seats_->find(token);
  const KeyTextRef* company = seat && seat->company < companies_.size() && companies_[seat->company]
                                  ? &companies_[seat->company]
                                  : nullptr;
  // With onlyCovered set, a non-empty token whose company was not gathered gets nothing. An empty
  // token still gets a view with "me" set to null.
  if (onlyCovered && !token.empty() && !company) return std::nullopt;
  auto role = company ? roles_.find(codeOf(seat->role)) : roles_.end();
  // A token without a company is addressed only when the broadcast goes to the whole class.
  const bool addressed = company ? addressed_[seat->company] : toWholeClass_;
  std::vector<KeyTextRef> keys = head_;
  // Seven keys follow the head, in the order pushed below.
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

// With onlyCovered false, assemble always returns a value, so dereferencing it is sound.
ViewText StudentViews::view(std::string_view token) const { return *assemble(token, false); }

std::optional<ViewText> StudentViews::coveredView(std::string_view token) const { return assemble(token, true); }

std::string buildStudentPayload(const Game& game, const std::string& token, const OnlineCounts& online,
                                const std::vector<BoardItem>& board, int32_t highestEquity, int32_t lowestEquity) {
  StudentDocuments documents(game, SeatTable::of(game), online, keyJSON("board", board),
                             EquityRange{highestEquity, lowestEquity});
  documents.request(token);
  EncodePool serial(0);
  documents.gather(serial);
  // An empty cache means nothing is reused: every key is encoded whole and no patch is made.
  StudentViewCache cache;
  return documents.encode(cache, serial)->view(token).joined();
}

}  // namespace qintara
