// JSON forms of the persisted records. Keys are written in field order; lists
// and maps read from null or a missing key as empty; missing scalars read as
// zero. A value of the wrong type makes decoding fail.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "game/records.h"

namespace qintara {

// Every record with a JSON form, in the order of records.h.
#define QINTARA_RECORDS(X)                                                                                 \
  X(Rules) X(Member) X(RosterStudent) X(CustomEvent) X(ForecastItem) X(Contract) X(Loan) X(ProdLine)      \
  X(InventoryBatch) X(ARItem) X(LossCarry) X(Bid) X(PeriodLedger) X(PeriodHistory) X(ReportCheck)          \
  X(AuditEntry) X(Lesson) X(ClassEvent) X(PeerRating) X(GradeWeights) X(CompanyRecord) X(Company) X(DraftTime) X(Game) \
  X(ClassMeta) X(SaveSlot)

#define QINTARA_JSON_RECORD(T)       \
  void to_json(Json& j, const T& r); \
  void from_json(const Json& j, T& r);
QINTARA_RECORDS(QINTARA_JSON_RECORD)
#undef QINTARA_JSON_RECORD

// A shared list as the JSON list of its entries.
template <class T>
void to_json(Json& j, const SharedList<T>& list) {
  j = Json::array();
  for (const T& item : list) j.push_back(item);
}

// The enumerations stored as text, as their text forms.
void to_json(Json& j, MarketPhase phase);
void to_json(Json& j, CompanyMode mode);
void to_json(Json& j, GroupMode mode);
void to_json(Json& j, ScreenView view);
void to_json(Json& j, Role role);

// JSON text of the big records, written directly (identical to toJSONText /
// toIndentedJSONText of their Json form, and much faster).
std::string toJSONText(const Game& game);
std::string toIndentedJSONText(const Game& game);
std::string toIndentedJSONText(const std::vector<SaveSlot>& slots);

// A class file in pieces, so that a save writes again only the companies that
// changed: a company's text as it stands in a class file, and the class file
// of a game whose companies are given as those texts, in order (the game's
// own companies list is not read). Together they make exactly the text of
// toIndentedJSONText.
std::string companyFileText(const CompanyRecord& company);
std::string classFileText(const Game& frame, const std::vector<std::string_view>& companyTexts);
// A slots file in pieces likewise: a slot's text as it stands in a slots
// file, and the slots file of such texts (slices of the file read, for the
// slots that stay).
std::string slotFileText(const SaveSlot& slot);
std::string slotsFileText(const std::vector<std::string_view>& slotTexts);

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
