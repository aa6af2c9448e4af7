/*
 * Formats printf-style text into a std::string and finds or strips Unicode white space in UTF-8
 * text. unicodeSpaceAt decodes one leading character of at most three bytes and asks
 * isUnicodeSpace about it. trimUnicodeSpace calls it repeatedly at the front, and at the end tries
 * the last one to three bytes as a whole character.
 */
#include "types/text.h"

#include <cstdarg>
#include <cstdio>

namespace qintara {

// The first vsnprintf measures with a null buffer on a copy of the argument list, because that
// call consumes the list. The second writes into n + 1 bytes so the terminating null fits, then
// drops it. A zero or negative length returns an empty string.
std::string strf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // Everything else is white space only in the range U+2000 to U+200A.
      return c >= 0x2000 && c <= 0x200A;
  }
}

size_t unicodeSpaceAt(std::string_view text) {
  const auto b = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
  // White space needs at most three bytes in UTF-8.
  char32_t c = 0;
  size_t len = 0;
  // The empty check is needed because b(0) gives 0 past the end, which would otherwise read as a
  // one-byte NUL character.
  if (b(0) < 0x80 && !text.empty()) {
    c = b(0), len = 1;
  } else if ((b(0) & 0xE0) == 0xC0 && cont(1)) {
    // For the bytes C2 A0 this gives (0x02 << 6) | 0x20 = 0xA0, the no-break space.
    c = (char32_t{b(0)} & 0x1F) << 6 | (b(1) & 0x3F), len = 2;
  } else if ((b(0) & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    c = (char32_t{b(0)} & 0x0F) << 12 | (char32_t{b(1)} & 0x3F) << 6 | (b(2) & 0x3F), len = 3;
  }
  return len > 0 && isUnicodeSpace(c) ? len : 0;
}

std::string_view trimUnicodeSpace(std::string_view text) {
  while (size_t n = unicodeSpaceAt(text)) text.remove_prefix(n);
  // From the end: the last character starts at most three bytes back.
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    // A match needs the whole suffix of n bytes to be exactly one space character. A lone trailing
    // continuation byte decodes to nothing, so it never matches.
    for (size_t n = 1; n <= 3 && n <= text.size(); ++n) {
      if (unicodeSpaceAt(text.substr(text.size() - n)) == n) {
        text.remove_suffix(n);
        trimmed = true;
        break;
      }
    }
  }
  return text;
}

}  // namespace qintara
