/*
 * Serializes the game records of records.h to and from JSON through one visit function per record,
 * which names each key in field order. The same visit drives three visitors: Reader fills a record
 * from a parsed Json tree, Writer builds a Json tree, and TextWriter emits JSON text directly.
 * Macros over the QINTARA_RECORDS list generate to_json, from_json and the TextWriter record
 * overloads. The file-text functions let a company's or a slot's text be written once at its final
 * depth and then spliced raw into the class or slots file.
 */
#include "game/records_json.h"

#include <stdexcept>

namespace qintara {
namespace {

// Reads the fields of a record from a JSON object. Unknown keys are ignored.
class Reader {
 public:
  explicit Reader(const Json& j) : j_(j) {
    // A nested record that is not an object, such as a list or a number, fails the whole load with
    // this error.
    if (!j.is_object()) throw std::runtime_error("expected a JSON object");
  }

  template <class T>
  void operator()(const char* key, T& field) const {
    auto it = j_.find(key);
    // A missing or null key resets the field to its default and does not leave an older value in
    // place. For example, an absent "fine" reads as 0.
    if (it == j_.end() || it->is_null()) {
      field = T{};
      return;
    }
    read(*it, field, key);
  }
  // Reading needs no special case, because an omitted key already reads as the empty value that
  // Writer left out.
  template <class T>
  void omitEmpty(const char* key, T& field) const {
    (*this)(key, field);
  }

 private:
  static void read(const Json& v, bool& out, const char* key) {
    // Types are not coerced: a string "true" here throws, naming the key.
    if (!v.is_boolean()) throw std::runtime_error(std::string("key ") + key + ": expected a boolean");
    out = v.get<bool>();
  }
  static void read(const Json& v, std::string& out, const char* key) {
    if (!v.is_string()) throw std::runtime_error(std::string("key ") + key + ": expected a string");
    out = v.get<std::string>();
  }
  template <class Int>
  static Int readInt(const Json& v, const char* key) {
    // A value that integerOf rejects, such as a fraction or one outside Int's range, throws and
    // names the key.
    if (auto n = integerOf<Int>(v)) return *n;
    throw std::runtime_error(std::string("key ") + key + ": expected an integer in range");
  }
  template <TextEnum E>
  static void read(const Json& v, E& out, const char* key) {
    std::string code;
    // An enumeration is stored as its text code, so it must be a string before enumOf maps it.
    read(v, code, key);
    out = enumOf<E>(code);
  }
  static void read(const Json& v, int32_t& out, const char* key) { out = readInt<int32_t>(v, key); }
  static void read(const Json& v, int64_t& out, const char* key) { out = readInt<int64_t>(v, key); }
  template <class T>
  static void read(const Json& v, std::vector<T>& out, const char* key) {
    if (!v.is_array()) throw std::runtime_error(std::string("key ") + key + ": expected a list");
    out.clear();
    out.reserve(v.size());
    for (const auto& item : v) {
      // A null element becomes a default element, which keeps positions in the list. Errors inside
      // elements name the list's key.
      if (item.is_null()) {
        out.emplace_back();
      } else {
        T element{};
        read(item, element, key);
        out.push_back(std::move(element));
      }
    }
  }
  template <class T>
  static void read(const Json& v, SharedList<T>& out, const char* key) {
    std::vector<T> items;
    read(v, items, key);
    // A shared list is read as a plain list and then wrapped.
    out = SharedList<T>(std::move(items));
  }
  // The null pointer argument only selects an overload by key type: text keys pass through, and
  // enumeration keys go through enumOf.
  static const std::string& mapKey(const std::string& text, const std::string*) { return text; }
  template <TextEnum E>
  static E mapKey(const std::string& text, const E*) {
    return enumOf<E>(text);
  }
  // A map keyed by text or by an enumeration stored as text (a key naming
  // no value reads as kNone, as such a value does).
  template <class K, class T>
  static void read(const Json& v, std::map<K, T>& out, const char* key) {
    if (!v.is_object()) throw std::runtime_error(std::string("key ") + key + ": expected an object");
    out.clear();
    for (auto it = v.begin(); it != v.end(); ++it) {
      T element{};
      if (!it.value().is_null()) read(it.value(), element, key);
      // Keys that map to the same enumeration value collide, and the later one in iteration order
      // overwrites the earlier one.
      out[mapKey(it.key(), static_cast<const K*>(nullptr))] = std::move(element);
    }
  }
  template <class T>
  static void read(const Json& v, T& out, const char*) {
    // Any other type is a record or an enumeration with its own from_json, which recurses through
    // that record's visit function.
    from_json(v, out);
  }

  const Json& j_;
};

// Writes the fields of a record into a JSON object, in field order.
class Writer {
 public:
  // The target is reset to an empty object first, so nothing from an earlier value survives.
  explicit Writer(Json& j) : j_(j) { j_ = Json::object(); }

  template <class T>
  void operator()(const char* key, const T& field) const {
    // Nested records, lists and enumerations rely on the to_json overloads defined below and
    // generated by the macro.
    j_[key] = field;
  }
  // A map keyed by an enumeration is an object keyed by the text forms.
  template <TextEnum E, class T>
  void operator()(const char* key, const std::map<E, T>& field) const {
    Json object = Json::object();
    // The object's keys are codeOf texts, which the Reader's mapKey turns back into values.
    for (const auto& [k, v] : field) object[codeOf(k)] = v;
    j_[key] = std::move(object);
  }
  // Leaves out a field equal to its type's empty value (zero, false, the
  // empty text, list or map, a record of such fields).
  template <class T>
  void omitEmpty(const char* key, const T& field) const {
    // This needs operator== on the field type, which is why the records declare it defaulted. For
    // example, fine 0 or an empty wrong list is left out.
    if (!(field == T{})) (*this)(key, field);
  }

 private:
  Json& j_;
};

// Each visit function below serves both reading and writing, so the order of its calls is the key
// order of the written file.
template <class V, class R>
void visitRules(V& v, R& r) {
  v("presetName", r.presetName);
  v("presetLabel", r.presetLabel);
  v("periodsPerYear", r.periodsPerYear);
  v("initCash", r.initCash);
  v("initManualLines", r.initManualLines);
  v("enableClassic", r.enableClassic);
  v("enableCashFlow", r.enableCashFlow);
  v("easyWorkbook", r.easyWorkbook);
  v("strictRoleLock", r.strictRoleLock);
  v("randomSeed", r.randomSeed);
  v("draftTimeoutSec", r.draftTimeoutSec);
  // Per-material, per-product and per-research keys come from the catalog spec, so adding an
  // enumeration value adds its keys here.
  for (Material m : kMaterials) v(spec(m).priceKey, r.rawPrice[m]);
  v("urgentRawMarkup", r.urgentRawMarkup);
  for (Product p : kProducts) v(spec(p).maxPriceKey, r.maxPrice[p]);
  for (Research x : kResearch) {
    v(spec(x).periodsKey, r.researchTerms[x].periods);
    v(spec(x).costPerKey, r.researchTerms[x].costPer);
  }
  // Four separate loops group the keys by term: every kind's cost first, then every life, residual
  // and install.
  for (LineKind k : kLineKinds) v(spec(k).costKey, r.lineTerms[k].cost);
  for (LineKind k : kLineKinds) v(spec(k).lifeYearsKey, r.lineTerms[k].lifeYears);
  for (LineKind k : kLineKinds) v(spec(k).residualKey, r.lineTerms[k].residual);
  for (LineKind k : kLineKinds) v(spec(k).installKey, r.lineTerms[k].install);
  v("fixedCost", r.fixedCost);
  v("storageFee", r.storageFee);
  v("shortLoanLimit", r.shortLoanLimit);
  v("longLoanLimit", r.longLoanLimit);
  v("shortRatePct", r.shortRatePct);
  v("longRatePct", r.longRatePct);
  v("emergencyRatePct", r.emergencyRatePct);
  v("discountFeePct", r.discountFeePct);
  v("taxRatePct", r.taxRatePct);
  v("factoryRentCost", r.factoryRentCost);
  v("factoryBuyCost", r.factoryBuyCost);
  v("scoreWeightEq", r.scoreWeightEq);
  v("scoreWeightAcc", r.scoreWeightAcc);
  v("scoreWeightPart", r.scoreWeightPart);
}

template <class V, class R>
void visitMember(V& v, R& r) {
  v("role", r.role);
  v("name", r.name);
  // An empty student number, PIN or token is left out of the written object.
  v.omitEmpty("studentId", r.studentId);
  v.omitEmpty("pin", r.pin);
  v.omitEmpty("token", r.token);
  v("ops", r.ops);
  v.omitEmpty("opsByKind", r.opsByKind);
}

template <class V, class R>
void visitRosterStudent(V& v, R& r) {
  v("studentId", r.studentId);
  v("name", r.name);
  v("groupName", r.groupName);
  v("role", r.role);
  v("pin", r.pin);
}

template <class V, class R>
void visitCustomEvent(V& v, R& r) {
  v("id", r.id);
  v("name", r.name);
  v("kind", r.kind);
  v("delta", r.delta);
  v("message", r.message);
}

template <class V, class R>
void visitForecastItem(V& v, R& r) {
  v("product", r.product);
  v("demand", r.demand);
  v("avgPrice", r.avgPrice);
  v("trend", r.trend);
}

template <class V, class R>
void visitContract(V& v, R& r) {
  v("id", r.id);
  v("product", r.product);
  v("market", r.market);
  v("qty", r.qty);
  v("price", r.price);
  v("arPeriods", r.arPeriods);
  v("needIso", r.needIso);
  v("takenBy", r.takenBy);
  v("takenStr", r.takenStr);
}

template <class V, class R>
void visitLoan(V& v, R& r) {
  v("id", r.id);
  v("kind", r.kind);
  v("principal", r.principal);
  v("ratePct", r.ratePct);
  v("startYear", r.startYear);
  v("startHalf", r.startHalf);
  v("dueYear", r.dueYear);
  v("dueHalf", r.dueHalf);
  v("periodsRem", r.periodsRem);
}

template <class V, class R>
void visitProdLine(V& v, R& r) {
  v("id", r.id);
  v("kind", r.kind);
  v("origCost", r.origCost);
  v("residualVal", r.residualVal);
  v("lifeYears", r.lifeYears);
  v("accumDeprec", r.accumDeprec);
  v("installLeft", r.installLeft);
}

template <class V, class R>
void visitInventoryBatch(V& v, R& r) {
  v("qty", r.qty);
  v("unitCost", r.unitCost);
}

template <class V, class R>
void visitARItem(V& v, R& r) {
  v("amount", r.amount);
  v("periodsRem", r.periodsRem);
}

template <class V, class R>
void visitLossCarry(V& v, R& r) {
  v("year", r.year);
  v("amount", r.amount);
}

template <class V, class R>
void visitBid(V& v, R& r) {
  v("qty", r.qty);
  v("price", r.price);
  v("at", r.at);
}

template <class V, class R>
void visitPeriodLedger(V& v, R& r) {
  v("revenue", r.revenue);
  v("cogs", r.cogs);
  v("rdAndIso", r.rdAndIso);
  v("marketDevCost", r.marketDevCost);
  v("adSpend", r.adSpend);
  v("fixedAndMaint", r.fixedAndMaint);
  v("factoryRent", r.factoryRent);
  v("storage", r.storage);
  v("interest", r.interest);
  v("discountFee", r.discountFee);
  v("depreciation", r.depreciation);
  v("disposalGain", r.disposalGain);
  v("nonOpIncome", r.nonOpIncome);
  v("nonOpExpense", r.nonOpExpense);
  v("tax", r.tax);
  v("netProfit", r.netProfit);
  v("opCashIn", r.opCashIn);
  v("opCashOut", r.opCashOut);
  v("invCashNet", r.invCashNet);
  v("finCashNet", r.finCashNet);
}

template <class V, class R>
void visitPeriodHistory(V& v, R& r) {
  v("label", r.label);
  v("year", r.year);
  v("half", r.half);
  v("cash", r.cash);
  v("totalAssets", r.totalAssets);
  v("totalLiab", r.totalLiab);
  v("equity", r.equity);
  v("revenue", r.revenue);
  v("netProfit", r.netProfit);
}

template <class V, class R>
void visitReportCheck(V& v, R& r) {
  v("year", r.year);
  v("half", r.half);
  v("outcome", r.outcome);
  v.omitEmpty("fine", r.fine);
  v.omitEmpty("wrong", r.wrong);
  // A seat equal to the default enumeration value is not written.
  v.omitEmpty("seat", r.seat);
  v.omitEmpty("actor", r.actor);
}

template <class V, class R>
void visitAuditEntry(V& v, R& r) {
  v("at", r.at);
  v("period", r.period);
  v("role", r.role);
  v("actor", r.actor);
  v("action", r.action);
  v("detail", r.detail);
}

template <class V, class R>
void visitLesson(V& v, R& r) {
  v("date", r.date);
  v("periods", r.periods);
  v("present", r.present);
}

template <class V, class R>
void visitClassEvent(V& v, R& r) {
  v("at", r.at);
  v("text", r.text);
}

template <class V, class R>
void visitPeerRating(V& v, R& r) {
  v("companyId", r.companyId);
  v("rater", r.rater);
  v("rated", r.rated);
  v("stars", r.stars);
}

template <class V, class R>
void visitGradeWeights(V& v, R& r) {
  v("score", r.score);
  v("report", r.report);
  v("ops", r.ops);
  v("peer", r.peer);
  v("attendance", r.attendance);
}

template <class V, class R>
void visitCompanyState(V& v, R& r) {
  v("id", r.id);
  // The mode is written as its text code.
  v("mode", r.mode);
  v("isAi", r.isAi);
  v.omitEmpty("inviteCode", r.inviteCode);
  v("name", r.name);
  v("motto", r.motto);
  v("registered", r.registered);
  v("bankrupt", r.bankrupt);
  // Members are an object keyed by the role's text form, through the enumeration-keyed map
  // overloads.
  v("members", r.members);
  v("stage", r.stage);
  v("paidInCapital", r.paidInCapital);
  v("retained", r.retained);
  v("periodAccum", r.periodAccum);
  v("cash", r.cash);
  v("arItems", r.arItems);
  // Stock, transit, goods and work-in-progress batches each sit under one catalog key per material
  // or product.
  for (Material m : kMaterials) v(spec(m).stockKey, r.raw[m]);
  for (Material m : kMaterials) v(spec(m).transitKey, r.transit[m]);
  for (Product p : kProducts) v(spec(p).goodsKey, r.goods[p]);
  for (Product p : kProducts) v(spec(p).wipKey, r.wip[p]);
  v("lines", r.lines);
  v("nextLineId", r.nextLineId);
  v("factoryOwned", r.factoryOwned);
  v("factoryCost", r.factoryCost);
  v("factoryDeprec", r.factoryDeprec);
  v("markets", r.markets);
  v("marketDevDone", r.marketDevDone);
  v("marketDevPaid", r.marketDevPaid);
  for (Research x : kResearch) {
    v(spec(x).doneKey, r.research[x].done);
    v(spec(x).paidKey, r.research[x].paid);
  }
  v("usedCap", r.usedCap);
  v("loans", r.loans);
  v("nextLoanId", r.nextLoanId);
  v("lossCarries", r.lossCarries);
  v("creditPenalty", r.creditPenalty);
  v("adPenalty", r.adPenalty);
  v("adSpend", r.adSpend);
  v("adLocked", r.adLocked);
  v("adAt", r.adAt);
  // Bids are keyed by product code text.
  v("bids", r.bids);
  v("bidSubmitted", r.bidSubmitted);
  v("ledger", r.ledger);
  v("reportRetries", r.reportRetries);
  v("reportDone", r.reportDone);
  v("reportPassCnt", r.reportPassCnt);
  v("reportTotalCnt", r.reportTotalCnt);
  v("taxFines", r.taxFines);
  v.omitEmpty("reportChecks", r.reportChecks);
  v("ops", r.ops);
  v("history", r.history);
}

template <class V, class R>
void visitCompanyRecord(V& v, R& r) {
  // The journals follow all state keys, so log and audit are the last keys of a company object.
  visitCompanyState(v, r);
  v("log", r.log);
  v("audit", r.audit);
}

// A company is written as its record; what it keeps in memory only is not.
template <class V, class R>
void visitCompany(V& v, R& r) {
  // Reading a company assigns only these keys, so its snapshots and lastOp keep whatever the
  // target object held.
  visitCompanyRecord(v, r);
}

template <class V, class R>
void visitDraftTime(V& v, R& r) {
  v("companyId", r.companyId);
  v("factor", r.factor);
  v("extraSec", r.extraSec);
  v("held", r.held);
  v("heldRem", r.heldRem);
}

template <class V, class R>
void visitGame(V& v, R& r) {
  v("schemaVer", r.schemaVer);
  v("classId", r.classId);
  v("className", r.className);
  v("year", r.year);
  v("half", r.half);
  v("groupMode", r.groupMode);
  v("marketPhase", r.marketPhase);
  v("paused", r.paused);
  v("rules", r.rules);
  v("customEvents", r.customEvents);
  v("roster", r.roster);
  // Demand has one catalog key per product at the top level of the game object.
  for (Product p : kProducts) v(spec(p).demandKey, r.demand[p]);
  v("forecast", r.forecast);
  v("contracts", r.contracts);
  v("draftOrder", r.draftOrder);
  v("draftIdx", r.draftIdx);
  v.omitEmpty("draftTimes", r.draftTimes);
  v("timerLabel", r.timerLabel);
  v("timerEndAt", r.timerEndAt);
  v.omitEmpty("timerPausedRem", r.timerPausedRem);
  v("broadcast", r.broadcast);
  v("broadcastTo", r.broadcastTo);
  v("broadcastPop", r.broadcastPop);
  v("broadcastAt", r.broadcastAt);
  v("news", r.news);
  v("marketLog", r.marketLog);
  // TextWriter may replace this list with pre-written company texts (see useCompanyTexts).
  v("companies", r.companies);
  v("nextId", r.nextId);
  v("version", r.version);
  v.omitEmpty("screenView", r.screenView);
  v.omitEmpty("peerRatingOpen", r.peerRatingOpen);
  v.omitEmpty("peerRatings", r.peerRatings);
  v.omitEmpty("gradeWeights", r.gradeWeights);
  v.omitEmpty("lessons", r.lessons);
  // The trailing omitted keys are left out of the file while they equal their empty value.
  v.omitEmpty("timeline", r.timeline);
}

template <class V, class R>
void visitClassMeta(V& v, R& r) {
  v("id", r.id);
  v("name", r.name);
  v("updatedAt", r.updatedAt);
  v("summary", r.summary);
}

template <class V, class R>
void visitSaveSlot(V& v, R& r) {
  v("name", r.name);
  v("savedAt", r.savedAt);
  v("summary", r.summary);
  v("gameState", r.gameState);
}

// Writes a record straight to JSON text, byte for byte what toJSONText and
// toIndentedJSONText make of its Json form, without building the tree: class
// files and slots of a big class run to tens of megabytes.
class TextWriter {
 public:
  // `depth` is the nesting at which this text will sit once spliced, so its indentation matches
  // the enclosing file.
  TextWriter(std::string& out, bool indent, size_t depth = 0) : json_(out, indent, depth) {}
  // The companies of a game are written as these texts, one per company in
  // order, already written at their depth in the file (companyFileText).
  void useCompanyTexts(const std::vector<std::string_view>* texts) { companyTexts_ = texts; }

  template <class R, class Visit>
  void record(const R& r, Visit visit) {
    json_.beginObject();
    // The visit function calls back into operator() and omitEmpty for each key, between the
    // braces.
    visit(*this, r);
    json_.endObject();
  }

  template <class T>
  void operator()(const char* key, const T& field) {
    json_.key(key);
    value(field);
  }
  template <class T>
  void omitEmpty(const char* key, const T& field) {
    // This applies the same emptiness rule as Writer::omitEmpty, so text output matches the Json
    // form key for key.
    if (!(field == T{})) (*this)(key, field);
  }

  void value(const std::string& s) { json_.string(s); }
  void value(bool b) { json_.boolean(b); }
  template <TextEnum E>
  void value(const E& e) {
    json_.string(codeOf(e));
  }
  void value(int32_t n) { json_.integer(n); }
  void value(int64_t n) { json_.integer(n); }
  void value(const std::vector<Company>& companies) {
    // The explicit template argument sends the call to the generic list overload rather than back
    // into this one.
    if (!companyTexts_) return value<Company>(companies);
    json_.beginArray();
    // The game's own companies vector is ignored here: the output holds exactly the supplied
    // texts, in their order.
    for (std::string_view text : *companyTexts_) {
      json_.element();
      json_.raw(text);
    }
    json_.endArray();
  }
  template <class T>
  void value(const std::vector<T>& list) {
    array(list);
  }
  template <class T>
  void value(const SharedList<T>& list) {
    array(list);
  }
  template <class K, class T>
  void value(const std::map<K, T>& map) {
    json_.beginObject();
    for (const auto& [k, v] : map) {
      // Text keys are written as they are, and enumeration keys as their codeOf text.
      json_.key(keyText(k));
      value(v);
    }
    json_.endObject();
  }
  template <class T>
  void value(const T& nested);  // records, defined below

 private:
  static const std::string& keyText(const std::string& key) { return key; }
  template <TextEnum E>
  static const char* keyText(E key) {
    return codeOf(key);
  }

  template <class List>
  void array(const List& list) {
    json_.beginArray();
    for (const auto& item : list) {
      json_.element();
      value(item);
    }
    json_.endArray();
  }

  JSONTextWriter json_;
  const std::vector<std::string_view>* companyTexts_ = nullptr;
};

}  // namespace

// For each type in QINTARA_RECORDS, writes an object through that type's visit function. A
// visit##T must exist for every listed type.
#define QINTARA_TEXT_RECORD(T)                                         \
  template <>                                                          \
  void TextWriter::value(const T& nested) {                            \
    record(nested, [](TextWriter& w, const T& r) { visit##T(w, r); }); \
  }
QINTARA_RECORDS(QINTARA_TEXT_RECORD)
#undef QINTARA_TEXT_RECORD

namespace {

// What a record's reader does after reading its keys: nothing, but for a
// company without markets (a file from before markets existed), which is
// in the local market, always open.
template <class T>
void afterRead(const Json&, T&) {}

// Reader has already reset markets to an empty map when the key was absent. Only an absent or null
// key gets the open home market, and an empty object stays empty.
void afterRead(const Json& j, CompanyRecord& r) {
  auto markets = j.find("markets");
  if (markets == j.end() || markets->is_null()) r.markets = {{kHomeMarket, true}};
}
// Without this overload, the generic template would match Company exactly and win over the
// CompanyRecord overload, so the markets default would be skipped.
void afterRead(const Json& j, Company& r) { afterRead(j, static_cast<CompanyRecord&>(r)); }

}  // namespace

// afterRead runs after the visit, because the visit resets absent fields to their defaults and
// afterRead must override that.
#define QINTARA_JSON_RECORD(T)          \
  void to_json(Json& j, const T& r) {   \
    Writer w(j);                        \
    visit##T(w, r);                     \
  }                                     \
  void from_json(const Json& j, T& r) { \
    Reader rd(j);                       \
    visit##T(rd, r);                    \
    afterRead(j, r);                    \
  }
QINTARA_RECORDS(QINTARA_JSON_RECORD)
#undef QINTARA_JSON_RECORD

template <class T>
std::string recordText(const T& record, bool indent) {
  // The writer starts at depth 0, so the text is a whole document.
  std::string out;
  TextWriter writer(out, indent);
  writer.value(record);
  return out;
}

// The compact and indented forms differ only in the writer's indent flag.
std::string toJSONText(const Game& game) { return recordText(game, false); }
std::string toIndentedJSONText(const Game& game) { return recordText(game, true); }
std::string toIndentedJSONText(const std::vector<SaveSlot>& slots) { return recordText(slots, true); }

// In a class file a company stands in the game object and its companies list.
constexpr size_t kCompanyDepthInClassFile = 2;

std::string companyFileText(const CompanyRecord& company) {
  std::string out;
  // Depth 2 matches a company's place inside the game object's companies list, so classFileText
  // can splice this text without re-indenting it.
  TextWriter writer(out, true, kCompanyDepthInClassFile);
  writer.value(company);
  return out;
}

// In a slots file a slot stands in the list of slots.
constexpr size_t kSlotDepthInSlotsFile = 1;

std::string slotFileText(const SaveSlot& slot) {
  std::string out;
  // Depth 1 matches a slot's place in the top-level list that slotsFileText writes.
  TextWriter writer(out, true, kSlotDepthInSlotsFile);
  writer.value(slot);
  return out;
}

std::string slotsFileText(const std::vector<std::string_view>& slotTexts) {
  std::string out;
  JSONTextWriter json(out, true);
  json.beginArray();
  for (std::string_view text : slotTexts) {
    json.element();
    // Each slot text is inserted raw, so it must already be a complete JSON value indented at
    // depth 1.
    json.raw(text);
  }
  json.endArray();
  return out;
}

// The frame supplies every game key, and the companyTexts, which should come from companyFileText
// to indent correctly, stand in for its companies.
std::string classFileText(const Game& frame, const std::vector<std::string_view>& companyTexts) {
  std::string out;
  TextWriter writer(out, true);
  writer.useCompanyTexts(&companyTexts);
  writer.value(frame);
  return out;
}

// These are used by Writer when it assigns an enumeration field to a Json value.
void to_json(Json& j, MarketPhase phase) { j = codeOf(phase); }
void to_json(Json& j, CompanyMode mode) { j = codeOf(mode); }
void to_json(Json& j, GroupMode mode) { j = codeOf(mode); }
void to_json(Json& j, ScreenView view) { j = codeOf(view); }
void to_json(Json& j, Role role) { j = codeOf(role); }

Company* Game::findCompany(int32_t companyId) {
  // This is a linear scan that returns the first company with the id. The pointer dangles once the
  // companies vector reallocates.
  for (auto& c : companies)
    if (c.id == companyId) return &c;
  return nullptr;
}

const Company* Game::findCompany(int32_t companyId) const {
  for (const auto& c : companies)
    if (c.id == companyId) return &c;
  return nullptr;
}

}  // namespace qintara
