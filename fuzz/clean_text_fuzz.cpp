// cleanText on any bytes and limit: the result is valid UTF-8, at most
// `limit` code points, without control characters, quotes, angle brackets,
// backslash or backquote, without white space at either end, and cleaning it
// again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "handlers/http_common.h"

namespace {

// Decodes strict UTF-8; false on any malformed sequence.
bool decodeStrict(std::string_view s, std::u32string& out) {
  for (size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out += cp;
    i += len;
  }
  return true;
}

bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool forbidden(char32_t c) {
  return c < 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte is the limit, -8 to 247, so that "no limit" is covered.
  const int limit = static_cast<int>(data[0]) - 8;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string cleaned = qintara::cleanText(text, limit);
  std::u32string chars;
  if (!decodeStrict(cleaned, chars)) std::abort();
  if (limit > 0 && chars.size() > static_cast<size_t>(limit)) std::abort();
  for (char32_t c : chars)
    if (forbidden(c)) std::abort();
  if (!chars.empty() && (isSpace(chars.front()) || isSpace(chars.back()))) std::abort();
  if (qintara::cleanText(cleaned, limit) != cleaned) std::abort();
  return 0;
}
