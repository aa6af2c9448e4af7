// JSON forms of the persisted records. Keys are written in field order; lists
// and maps read from null or a missing key as empty; missing scalars read as
// zero. A value of the wrong type makes decoding fail.
#pragma once

#include <string>
#include <string_view>

#include "types/json.h"
#include "types/records.h"

namespace qintara {

#define QINTARA_JSON_RECORD(T)          \
  void to_json(Json& j, const T& r);    \
  void from_json(const Json& j, T& r);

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
QINTARA_JSON_RECORD(AuditEntry)
QINTARA_JSON_RECORD(Company)
QINTARA_JSON_RECORD(Game)
QINTARA_JSON_RECORD(ClassMeta)
QINTARA_JSON_RECORD(SaveSlot)

#undef QINTARA_JSON_RECORD

// The market phase as its text form.
void to_json(Json& j, MarketPhase phase);
void from_json(const Json& j, MarketPhase& phase);

// JSON text of the big records, written directly (identical to toJSONText /
// toIndentedJSONText of their Json form, and much faster).
std::string toJSONText(const Company& company);
std::string toJSONText(const Game& game);
std::string toIndentedJSONText(const Game& game);
std::string toIndentedJSONText(const std::vector<SaveSlot>& slots);

// Decodes a record from JSON, turning any decoding error into a value.
template <class T>
Result<T> decodeRecord(const Json& j) {
  try {
    return j.get<T>();
  } catch (const std::exception& e) {
    return Result<T>::failure(e.what());
  }
}

template <class T>
Result<T> decodeRecordText(std::string_view text) {
  auto parsed = parseJSON(text);
  if (!parsed) return Result<T>::failure(parsed.error());
  return decodeRecord<T>(*parsed);
}

}  // namespace qintara
