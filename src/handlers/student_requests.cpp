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
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  if (it->is_number_integer()) {
    int64_t v = it->get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  return false;
}

bool isObjectOrNull(const Json& body) { return body.is_object() || body.is_null(); }

bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The code point of a well-formed UTF-8 sequence of 1 to 3 bytes (white space
// never needs 4), or 0 when it is not one.
char32_t codePoint(std::string_view seq) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(seq[k]); };
  if (seq.size() == 1 && b(0) < 0x80) return b(0);
  if (seq.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
    return (char32_t{b(0)} & 0x1F) << 6 | (b(1) & 0x3F);
  if (seq.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
    return (char32_t{b(0)} & 0x0F) << 12 | (char32_t{b(1)} & 0x3F) << 6 | (b(2) & 0x3F);
  return 0;
}

// Length of the white-space character starting at text[i], or 0.
size_t spaceAt(std::string_view text, size_t i) {
  for (size_t len = 1; len <= 3 && i + len <= text.size(); ++len)
    if (char32_t c = codePoint(text.substr(i, len)); c != 0 && isUnicodeSpace(c)) return len;
  return 0;
}

// Length of the white-space character ending at text[end - 1], or 0.
size_t spaceBefore(std::string_view text, size_t end) {
  for (size_t len = 1; len <= 3 && len <= end; ++len)
    if (char32_t c = codePoint(text.substr(end - len, len)); c != 0 && isUnicodeSpace(c)) return len;
  return 0;
}

}  // namespace

std::string trimSpace(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end) {
    size_t len = spaceAt(text, begin);
    if (len == 0) break;
    begin += len;
  }
  while (end > begin) {
    size_t len = spaceBefore(text.substr(begin), end - begin);
    if (len == 0) break;
    end -= len;
  }
  return std::string(text.substr(begin, end - begin));
}

Result<RegisterRequest> decodeRegisterRequest(const Json& body) {
  RegisterRequest r;
  if (!isObjectOrNull(body)) return Result<RegisterRequest>::failure("not an object");
  if (body.is_null()) return r;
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
