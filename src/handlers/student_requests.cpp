/*
 * Decodes JSON request bodies into RegisterRequest and ActionRequest records. Each decoder takes
 * an object or null: null gives an all-default record, and anything else that is not an object
 * fails. Fields are filled by readString and readInt, which leave a field at its default when its
 * key is missing or null and fail on a value of the wrong type. Only the named keys are looked up,
 * so unknown keys are ignored.
 */
#include "handlers/student_requests.h"

#include <cstdint>
#include <limits>

namespace qintara {
namespace {

// Reads one optional string key; null and absence leave the target empty.
bool readString(const Json& body, const char* key, std::string& out) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Reads one optional whole number that fits 32 bits.
bool readInt(const Json& body, const char* key, int32_t& out) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return true;
  if (it->is_number_unsigned()) {
    uint64_t v = it->get<uint64_t>();
    // An unsigned value above 2147483647 is refused rather than wrapped; for example 3000000000
    // fails.
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  if (it->is_number_integer()) {
    int64_t v = it->get<int64_t>();
    // Signed values are checked against both ends of the 32-bit range, so -2147483649 fails while
    // -5 is stored.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  // Strings, booleans, arrays and fractional numbers all end here as a wrong type.
  return false;
}

bool isObjectOrNull(const Json& body) { return body.is_object() || body.is_null(); }

}  // namespace

Result<RegisterRequest> decodeRegisterRequest(const Json& body) {
  RegisterRequest r;
  if (!isObjectOrNull(body)) return Result<RegisterRequest>::failure("not an object");
  if (body.is_null()) return r;
  // The && chain stops at the first key that fails. Fields read before it are discarded along with
  // r, so a failed decode never returns a partly filled record.
  bool ok = readString(body, "action", r.action) && readString(body, "token", r.token) &&
            readString(body, "personName", r.personName) && readString(body, "studentId", r.studentId) &&
            readString(body, "pin", r.pin) && readString(body, "compName", r.compName) &&
            readString(body, "motto", r.motto) && readString(body, "inviteCode", r.inviteCode) &&
            readString(body, "role", r.role);
  if (!ok) return Result<RegisterRequest>::failure("wrong value type");
  return r;
}

Result<ActionRequest> decodeActionRequest(const Json& body) {
  ActionRequest r;
  if (!isObjectOrNull(body)) return Result<ActionRequest>::failure("not an object");
  if (body.is_null()) return r;
  bool ok = readString(body, "token", r.token) && readString(body, "action", r.action) &&
            readInt(body, "n", r.n) && readInt(body, "term", r.term) && readInt(body, "lineId", r.lineId) &&
            readInt(body, "loanId", r.loanId) && readString(body, "strParam", r.strParam) &&
            readInt(body, "qtyP1", r.qtyP1) && readInt(body, "priceP1", r.priceP1) &&
            readInt(body, "qtyP2", r.qtyP2) && readInt(body, "priceP2", r.priceP2) &&
            readInt(body, "qtyP3", r.qtyP3) && readInt(body, "priceP3", r.priceP3) &&
            readInt(body, "qtyP4", r.qtyP4) && readInt(body, "priceP4", r.priceP4) &&
            readInt(body, "repRev", r.repRev) && readInt(body, "repCogs", r.repCogs) &&
            readInt(body, "repExp", r.repExp) && readInt(body, "repNonOp", r.repNonOp) &&
            readInt(body, "repProfit", r.repProfit) && readInt(body, "repAssets", r.repAssets) &&
            readInt(body, "repLiab", r.repLiab) && readInt(body, "repEquity", r.repEquity);
  if (!ok) return Result<ActionRequest>::failure("wrong value type");
  return r;
}

}  // namespace qintara
