/*
 * Converts the persisted game records to and from a Json tree, and writes them straight to JSON
 * text. Each record has one visit function that lists its keys and fields in order; Reader, Writer
 * and TextWriter are visitors passed to it, so one list drives decoding, tree encoding and direct
 * text output. Reader turns a missing or null key into a default value, and throws
 * std::runtime_error naming the key when a value has the wrong type or is out of range. Writer and
 * TextWriter leave out omitEmpty fields that are empty or zero, which Reader reads back as those
 * same defaults.
 */
#include "types/records_json.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace qintara {
namespace {

// Reads the fields of a record from a JSON object. Unknown keys are ignored.
class Reader {
 public:
  // Holds the object by reference, so the Json must outlive the Reader. A nested record given as a
  // number, string or list fails here, with a message that names no key.
  explicit Reader(const Json& j) : j_(j) {
    if (!j.is_object()) throw std::runtime_error("expected a JSON object");
  }

  template <class T>
  void operator()(const char* key, T& field) const {
    auto it = j_.find(key);
    // A missing key and an explicit null are treated alike: the field is reset to a
    // value-initialised T (0, false, an empty string or list, or a default record). It does not
    // keep what the record held before, so fields absent from older files read as zero.
    if (it == j_.end() || it->is_null()) {
      field = T{};
      return;
    }
    // Overload resolution picks the read for the field's type; the key is passed along only to
    // name the field in error messages.
    read(*it, field, key);
  }
  // Reading needs no special case here: Writer leaves out an empty string, a zero or an empty
  // list, and the reset to T{} above gives back exactly that value.
  template <class T>
  void omitEmpty(const char* key, T& field) const {
    (*this)(key, field);
  }

 private:
  // Strict on type: a number 0 or 1, or the string "true", is rejected rather than converted.
  static void read(const Json& v, bool& out, const char* key) {
    if (!v.is_boolean()) throw std::runtime_error(std::string("key ") + key + ": expected a boolean");
    out = v.get<bool>();
  }
  static void read(const Json& v, std::string& out, const char* key) {
    if (!v.is_string()) throw std::runtime_error(std::string("key ") + key + ": expected a string");
    out = v.get<std::string>();
  }
  // Range-checks against Int before narrowing. A number the Json type reports as unsigned is
  // compared with the maximum only; a signed one is checked against both ends. For int32_t:
  // 3000000000 is above 2147483647 and throws, -7 passes the signed branch, and 2.5 matches
  // neither branch and throws.
  template <class Int>
  static Int readInt(const Json& v, const char* key) {
    if (v.is_number_unsigned()) {
      auto u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(u);
    } else if (v.is_number_integer()) {
      auto s = v.get<int64_t>();
      if (s >= std::numeric_limits<Int>::min() && s <= std::numeric_limits<Int>::max())
        return static_cast<Int>(s);
    }
    // Reached by floats, strings, booleans and out-of-range integers alike; the message names the
    // key but not the offending value.
    throw std::runtime_error(std::string("key ") + key + ": expected an integer in range");
  }
  static void read(const Json& v, int32_t& out, const char* key) { out = readInt<int32_t>(v, key); }
  // Both widths share readInt, so a 64-bit field rejects 9223372036854775808: it is unsigned and
  // one above the int64 maximum.
  static void read(const Json& v, int64_t& out, const char* key) { out = readInt<int64_t>(v, key); }
  template <class T>
  static void read(const Json& v, std::vector<T>& out, const char* key) {
    if (!v.is_array()) throw std::runtime_error(std::string("key ") + key + ": expected a list");
    // The list is rebuilt from scratch, so entries left over from an earlier decode into the same
    // object are dropped.
    out.clear();
    out.reserve(v.size());
    for (const auto& item : v) {
      // A null entry keeps its place as a default element instead of failing, so positions stay
      // aligned with the JSON array: [1,null,3] read into a vector<int32_t> gives {1,0,3}.
      if (item.is_null()) {
        out.emplace_back();
      } else {
        T element{};
        // Elements are read with the list's own key, so a bad element produces the same message as
        // a bad list, with no index in it.
        read(item, element, key);
        out.push_back(std::move(element));
      }
    }
  }
  template <class T>
  static void read(const Json& v, std::map<std::string, T>& out, const char* key) {
    if (!v.is_object()) throw std::runtime_error(std::string("key ") + key + ": expected an object");
    out.clear();
    for (auto it = v.begin(); it != v.end(); ++it) {
      T element{};
      // As in lists, a null value becomes a default T. The std::map then holds the entries in key
      // order, whatever order the JSON object had.
      if (!it.value().is_null()) read(it.value(), element, key);
      out[it.key()] = std::move(element);
    }
  }
  // Chosen only when none of the exact or more specialised overloads above matches; nested records
  // reach the Reader-based from_json defined below.
  template <class T>
  static void read(const Json& v, T& out, const char*) {
    from_json(v, out);
  }

  // A reference, not a copy: decoding walks the parsed tree in place.
  const Json& j_;
};

// Writes the fields of a record into a JSON object, in field order.
class Writer {
 public:
  // Replaces whatever j held with an empty object, so keys from an earlier value never survive
  // into the new one.
  explicit Writer(Json& j) : j_(j) { j_ = Json::object(); }

  template <class T>
  void operator()(const char* key, const T& field) const {
    // Assignment goes through the Json type's conversions; for a nested record that is the to_json
    // defined below.
    j_[key] = field;
  }
  // Each omitEmpty overload skips the key exactly when the value equals what Reader's reset to T{}
  // gives back. A record that is written and then read therefore comes back unchanged.
  void omitEmpty(const char* key, const std::string& field) const {
    if (!field.empty()) j_[key] = field;
  }
  void omitEmpty(const char* key, int64_t field) const {
    if (field != 0) j_[key] = field;
  }
  template <class T>
  void omitEmpty(const char* key, const std::vector<T>& field) const {
    if (!field.empty()) j_[key] = field;
  }

 private:
  Json& j_;
};

// Each visit function is the single field list of its record. The call order is the key order of
// the text TextWriter writes, and a line added here is read, written and text-written alike. The
// key strings are the file format: renaming one makes existing files read that field as its
// default.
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
  v("r1Price", r.r1Price);
  v("r2Price", r.r2Price);
  v("urgentRawMarkup", r.urgentRawMarkup);
  v("p1MaxPrice", r.p1MaxPrice);
  v("p2MaxPrice", r.p2MaxPrice);
  v("p3MaxPrice", r.p3MaxPrice);
  v("p4MaxPrice", r.p4MaxPrice);
  v("p2DevPeriods", r.p2DevPeriods);
  v("p2DevCostPer", r.p2DevCostPer);
  v("p3DevPeriods", r.p3DevPeriods);
  v("p3DevCostPer", r.p3DevCostPer);
  v("p4DevPeriods", r.p4DevPeriods);
  v("p4DevCostPer", r.p4DevCostPer);
  v("iso9000Periods", r.iso9000Periods);
  v("iso9000CostPer", r.iso9000CostPer);
  v("iso14000Periods", r.iso14000Periods);
  v("iso14000CostPer", r.iso14000CostPer);
  v("manualCost", r.manualCost);
  v("semiCost", r.semiCost);
  v("autoCost", r.autoCost);
  v("manualLifeYears", r.manualLifeYears);
  v("semiLifeYears", r.semiLifeYears);
  v("autoLifeYears", r.autoLifeYears);
  v("manualResidual", r.manualResidual);
  v("semiResidual", r.semiResidual);
  v("autoResidual", r.autoResidual);
  v("manualInstall", r.manualInstall);
  v("semiInstall", r.semiInstall);
  v("autoInstall", r.autoInstall);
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

// studentId, pin and token are left out when empty, so a member without them writes only role,
// name and ops.
template <class V, class R>
void visitMember(V& v, R& r) {
  v("role", r.role);
  v("name", r.name);
  v.omitEmpty("studentId", r.studentId);
  v.omitEmpty("pin", r.pin);
  v.omitEmpty("token", r.token);
  v("ops", r.ops);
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

// fine and wrong are written only when they are not empty or zero, through the omitEmpty overload
// for their type.
template <class V, class R>
void visitReportCheck(V& v, R& r) {
  v("year", r.year);
  v("half", r.half);
  v("outcome", r.outcome);
  v.omitEmpty("fine", r.fine);
  v.omitEmpty("wrong", r.wrong);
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

// inviteCode is omitted when empty. markets is read like any other field here; from_json below
// adds its default afterwards.
template <class V, class R>
void visitCompany(V& v, R& r) {
  v("id", r.id);
  v("mode", r.mode);
  v("isAi", r.isAi);
  v.omitEmpty("inviteCode", r.inviteCode);
  v("name", r.name);
  v("motto", r.motto);
  v("registered", r.registered);
  v("bankrupt", r.bankrupt);
  v("members", r.members);
  v("stage", r.stage);
  v("paidInCapital", r.paidInCapital);
  v("retained", r.retained);
  v("periodAccum", r.periodAccum);
  v("cash", r.cash);
  v("arItems", r.arItems);
  v("r1Batches", r.r1Batches);
  v("r2Batches", r.r2Batches);
  v("r1Transit", r.r1Transit);
  v("r2Transit", r.r2Transit);
  v("p1Batches", r.p1Batches);
  v("p2Batches", r.p2Batches);
  v("p3Batches", r.p3Batches);
  v("p4Batches", r.p4Batches);
  v("wipP1", r.wipP1);
  v("wipP2", r.wipP2);
  v("wipP3", r.wipP3);
  v("wipP4", r.wipP4);
  v("lines", r.lines);
  v("nextLineId", r.nextLineId);
  v("factoryOwned", r.factoryOwned);
  v("factoryCost", r.factoryCost);
  v("factoryDeprec", r.factoryDeprec);
  v("markets", r.markets);
  v("marketDevDone", r.marketDevDone);
  v("marketDevPaid", r.marketDevPaid);
  v("p2DevDone", r.p2DevDone);
  v("p2DevPaid", r.p2DevPaid);
  v("p3DevDone", r.p3DevDone);
  v("p3DevPaid", r.p3DevPaid);
  v("p4DevDone", r.p4DevDone);
  v("p4DevPaid", r.p4DevPaid);
  v("iso9000Done", r.iso9000Done);
  v("iso9000Paid", r.iso9000Paid);
  v("iso14000Done", r.iso14000Done);
  v("iso14000Paid", r.iso14000Paid);
  v("usedCap", r.usedCap);
  v("loans", r.loans);
  v("nextLoanId", r.nextLoanId);
  v("lossCarries", r.lossCarries);
  v("creditPenalty", r.creditPenalty);
  v("adPenalty", r.adPenalty);
  v("adSpend", r.adSpend);
  v("adLocked", r.adLocked);
  v("adAt", r.adAt);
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
  v("log", r.log);
  v("audit", r.audit);
}

// Fields holding records, or lists and maps of them, go depth-first through those records' own
// visit functions.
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
  v("demandP1", r.demandP1);
  v("demandP2", r.demandP2);
  v("demandP3", r.demandP3);
  v("demandP4", r.demandP4);
  v("forecast", r.forecast);
  v("contracts", r.contracts);
  v("draftOrder", r.draftOrder);
  v("draftIdx", r.draftIdx);
  v("timerLabel", r.timerLabel);
  v("timerEndAt", r.timerEndAt);
  v.omitEmpty("timerPausedRem", r.timerPausedRem);
  v("broadcast", r.broadcast);
  v("broadcastTo", r.broadcastTo);
  v("broadcastPop", r.broadcastPop);
  v("broadcastAt", r.broadcastAt);
  v("news", r.news);
  v("marketLog", r.marketLog);
  v("companies", r.companies);
  v("nextId", r.nextId);
  v("version", r.version);
  v.omitEmpty("screenView", r.screenView);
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

// Writes a record straight to JSON text, byte for byte what toJsonText and
// toIndentedJsonText make of its Json form, without building the tree: class
// files and snapshots are written under the state lock, so this path is hot.
class TextWriter {
 public:
  // Appends to out rather than replacing its contents; indent chooses between compact text and a
  // layout of one space per nesting level.
  TextWriter(std::string& out, bool indent) : out_(out), indent_(indent) {}

  template <class R, class Visit>
  void record(const R& r, Visit visit) {
    out_ += '{';
    ++depth_;
    first_ = true;
    visit(*this, r);
    --depth_;
    if (!first_) newline();
    out_ += '}';
    first_ = false;
  }

  // key() writes the separator, the line break and the quoted name; the value overload for the
  // field's type then writes the field.
  template <class T>
  void operator()(const char* key, const T& field) {
    this->key(key);
    value(field);
  }
  // Same skipping rules as Writer::omitEmpty, so the tree path and the text path leave out the
  // same keys.
  void omitEmpty(const char* key, const std::string& field) {
    if (!field.empty()) (*this)(key, field);
  }
  void omitEmpty(const char* key, int64_t field) {
    if (field != 0) (*this)(key, field);
  }
  template <class T>
  void omitEmpty(const char* key, const std::vector<T>& field) {
    if (!field.empty()) (*this)(key, field);
  }

  void value(const std::string& s) { writeString(s); }
  void value(bool b) { out_ += b ? "true" : "false"; }
  void value(int32_t n) { value(static_cast<int64_t>(n)); }
  // 24 bytes hold any int64 in decimal; the longest value, -9223372036854775808, has 20
  // characters. to_chars writes no terminator, so exactly end - buf bytes are appended.
  void value(int64_t n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, static_cast<size_t>(end - buf));
  }
  template <class T>
  void value(const std::vector<T>& list) {
    if (list.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    ++depth_;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) out_ += ',';
      newline();
      value(list[i]);
    }
    --depth_;
    newline();
    out_ += ']';
  }
  template <class T>
  void value(const std::map<std::string, T>& map) {
    if (map.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    ++depth_;
    bool first = true;
    for (const auto& [k, v] : map) {
      if (!first) out_ += ',';
      first = false;
      newline();
      writeString(k);
      out_ += indent_ ? ": " : ":";
      value(v);
    }
    --depth_;
    newline();
    out_ += '}';
  }
  // Declared only; the specialisations after the class, one per record type, give it a body.
  template <class T>
  void value(const T& nested);  // records, defined below

 private:
  // Writes a comma before every key except the record's first, then the line break and
  // indentation, then the quoted name. Indented output adds a space after the colon.
  void key(const char* name) {
    if (!first_) out_ += ',';
    first_ = false;
    newline();
    writeString(name);
    out_ += indent_ ? ": " : ":";
  }
  // Compact output contains no whitespace at all; indented output puts depth_ spaces after each
  // break, one per open record, list or map.
  void newline() {
    if (!indent_) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(depth_), ' ');
  }
  // Bytes that may be copied as they are: printable ASCII from 0x20 up to 0x7F, except the quote,
  // the backslash, and <, > and &, which are escaped below.
  static bool isPlainAscii(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  }
  void writeString(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (size_t i = 0; i < s.size();) {
      // Runs of characters that need no escaping are copied at once.
      size_t run = i;
      while (run < s.size() && isPlainAscii(static_cast<unsigned char>(s[run]))) ++run;
      if (run > i) {
        out_.append(s.data() + i, run - i);
        i = run;
        continue;
      }
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        // A valid sequence is copied whole, except that U+2028 and U+2029 (bytes E2 80 A8 and E2
        // 80 A9) are written escaped. An invalid sequence costs one U+FFFD and one byte, and the
        // following bytes are examined afresh. So ED A0 80 yields three U+FFFD, because A0 and 80
        // on their own start no sequence.
        size_t len = utf8SequenceLength(s, i);
        if (len == 0) {
          out_ += "\xEF\xBF\xBD";  // an invalid byte becomes U+FFFD
          ++i;
        } else if (len == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
          out_ += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 3;
        } else {
          out_.append(s.data() + i, len);
          i += len;
        }
        continue;
      }
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '<': out_ += "\\u003c"; break;
        case '>': out_ += "\\u003e"; break;
        case '&': out_ += "\\u0026"; break;
        default:
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 15];
      }
      ++i;
    }
    out_ += '"';
  }
  // Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
  static size_t utf8SequenceLength(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : 0;
    // A sequence that would run past the end of s counts as invalid. A string cut as E2 80 at its
    // end therefore gives two U+FFFD rather than a partial character.
    if (len == 0 || i + len > s.size()) return 0;
    // Every following byte must have the form 10xxxxxx. For example, C3 41 fails here: C3 is
    // replaced, and 41 ('A') is then copied on the next pass.
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    // The remaining limits all fall on the second byte. E0 followed by 80..9F is overlong, ED
    // followed by A0..BF encodes a surrogate, F0 followed by 80..8F is overlong, and F4 followed
    // by 90 or more lies above U+10FFFF.
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
    if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogates
    if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && b1 >= 0x90) return 0;  // above U+10FFFF
    return len;
  }

  // out_ is the caller's string; depth_ counts the open records, lists and maps for indentation;
  // first_ stays true until the current record has written a key.
  std::string& out_;
  bool indent_;
  int depth_ = 0;
  bool first_ = true;
};

}  // namespace

// Each specialisation gives value(const T&) a body that opens a record and runs visitT on it. The
// names are pasted together, so every T listed here needs a matching visitT above.
#define QINTARA_TEXT_RECORD(T)                                                       \
  template <>                                                                        \
  void TextWriter::value(const T& nested) {                                          \
    record(nested, [](TextWriter& w, const T& r) { visit##T(w, r); });               \
  }

QINTARA_TEXT_RECORD(Rules)
QINTARA_TEXT_RECORD(Member)
QINTARA_TEXT_RECORD(RosterStudent)
QINTARA_TEXT_RECORD(CustomEvent)
QINTARA_TEXT_RECORD(ForecastItem)
QINTARA_TEXT_RECORD(Contract)
QINTARA_TEXT_RECORD(Loan)
QINTARA_TEXT_RECORD(ProdLine)
QINTARA_TEXT_RECORD(InventoryBatch)
QINTARA_TEXT_RECORD(ARItem)
QINTARA_TEXT_RECORD(LossCarry)
QINTARA_TEXT_RECORD(Bid)
QINTARA_TEXT_RECORD(PeriodLedger)
QINTARA_TEXT_RECORD(PeriodHistory)
QINTARA_TEXT_RECORD(ReportCheck)
QINTARA_TEXT_RECORD(AuditEntry)
QINTARA_TEXT_RECORD(Company)
QINTARA_TEXT_RECORD(Game)
QINTARA_TEXT_RECORD(SaveSlot)

#undef QINTARA_TEXT_RECORD

#define QINTARA_JSON_RECORD(T)            \
  void to_json(Json& j, const T& r) {     \
    Writer w(j);                          \
    visit##T(w, r);                       \
  }                                       \
  void from_json(const Json& j, T& r) {   \
    Reader rd(j);                         \
    visit##T(rd, r);                      \
  }

QINTARA_JSON_RECORD(Rules)
QINTARA_JSON_RECORD(Member)
QINTARA_JSON_RECORD(RosterStudent)
QINTARA_JSON_RECORD(CustomEvent)
QINTARA_JSON_RECORD(ForecastItem)
QINTARA_JSON_RECORD(Contract)
QINTARA_JSON_RECORD(Loan)
QINTARA_JSON_RECORD(ProdLine)
QINTARA_JSON_RECORD(InventoryBatch)
QINTARA_JSON_RECORD(ARItem)
QINTARA_JSON_RECORD(LossCarry)
QINTARA_JSON_RECORD(Bid)
QINTARA_JSON_RECORD(PeriodLedger)
QINTARA_JSON_RECORD(PeriodHistory)
QINTARA_JSON_RECORD(ReportCheck)
QINTARA_JSON_RECORD(AuditEntry)
void to_json(Json& j, const Company& r) {
  Writer w(j);
  visitCompany(w, r);
}

// Encoding is the plain Writer path, as for the other records. Decoding adds a default after the
// visit.
void from_json(const Json& j, Company& r) {
  Reader rd(j);
  visitCompany(rd, r);
  // Files from before markets existed: the local market is always open.
  auto markets = j.find("markets");
  // By this point the visit has already reset a missing markets to empty, and this replaces it. A
  // markets key that is present but empty stays empty; only a missing or null one gets the open
  // local market.
  if (markets == j.end() || markets->is_null()) r.markets = {{"local", true}};
}

QINTARA_JSON_RECORD(Game)
QINTARA_JSON_RECORD(ClassMeta)
QINTARA_JSON_RECORD(SaveSlot)

template <class T>
std::string recordText(const T& record, bool indent) {
  std::string out;
  TextWriter writer(out, indent);
  // value picks the record specialisation for a Company or Game, and the list overload for the
  // save-slot list. The live records are written compact, while the game and slot files are
  // indented.
  writer.value(record);
  return out;
}

std::string toJsonText(const Company& company) { return recordText(company, false); }
std::string toJsonText(const Game& game) { return recordText(game, false); }
std::string toIndentedJsonText(const Game& game) { return recordText(game, true); }
std::string toIndentedJsonText(const std::vector<SaveSlot>& slots) { return recordText(slots, true); }

// A linear scan that returns the first company whose id matches, or nullptr when none does; the
// const form below does the same for read-only callers.
Company* Game::findCompany(int32_t companyId) {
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
