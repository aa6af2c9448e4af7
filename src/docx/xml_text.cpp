#include "docx/xml_text.h"

#include <cstdint>

namespace qintara {
namespace {

constexpr const char* kDefaultClassPart = "实训班";

// Length in bytes of the UTF-8 sequence that starts with this byte (1 for a
// stray continuation byte, so malformed text is still walked byte by byte).
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point of the sequence at text[pos], or -1 when it is malformed.
int32_t codePointAt(std::string_view text, size_t pos, size_t length) {
  if (pos + length > text.size()) return -1;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (length == 1) return lead < 0x80 ? lead : -1;
  int32_t cp = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (next & 0x3F);
  }
  return cp;
}

// Unicode white space, including the ideographic space that Chinese input
// methods type.
bool isWhiteSpace(int32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string_view trimWhiteSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t length = sequenceLength(static_cast<unsigned char>(text[begin]));
    if (!isWhiteSpace(codePointAt(text, begin, length))) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;  // back to the lead byte of the last sequence
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const size_t length = end - start;
    if (sequenceLength(static_cast<unsigned char>(text[start])) != length) break;
    if (!isWhiteSpace(codePointAt(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool isForbiddenInFileName(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string safeWinFilename(std::string_view text) {
  std::string kept;
  for (char c : trimWhiteSpace(text))
    if (!isForbiddenInFileName(c)) kept += c;
  std::string result(trimWhiteSpace(kept));
  return result.empty() ? kDefaultClassPart : result;
}

}  // namespace qintara
