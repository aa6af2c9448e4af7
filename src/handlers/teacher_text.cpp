#include "handlers/teacher_text.h"

namespace qintara {
namespace {

// Lengths of the UTF-8 encodings of the Unicode white-space characters above
// ASCII: U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000. Returns the byte length of the space at the position, or 0.
size_t spaceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned char c = b(0);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c == 0xE2 && b(1) == 0x80) {
    unsigned char t = b(2);
    if (t <= 0x8A || t == 0xA8 || t == 0xA9 || t == 0xAF) return 3;
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Byte length of the white space that ends the text, or 0.
size_t spaceBefore(std::string_view s, size_t end) {
  for (size_t len = 1; len <= 3 && len <= end; ++len)
    if (spaceAt(s, end - len) == len) return len;
  return 0;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end) {
    size_t n = spaceAt(text.substr(0, end), begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    size_t n = spaceBefore(text.substr(0, end), end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

bool beginsWithSpace(std::string_view text) { return spaceAt(text, 0) > 0; }

}  // namespace qintara
