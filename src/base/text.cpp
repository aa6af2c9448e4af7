/*
 * Formatting, UTF-8 decoding and encoding, comparison and white-space trimming over byte strings.
 * decodeUtf8 relies on utf8SequenceLength for validity, and the white-space helpers decode through
 * decodeUtf8, so invalid bytes become U+FFFD and never count as space.
 */
#include "base/text.h"

#include <cstdarg>
#include <cstdio>

namespace qintara {

std::string strf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // This first pass uses a copy of the arguments and only measures, because a va_list can be
  // walked once; the second pass uses the original.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // A zero length or a formatting error (negative) leaves the result empty.
  if (n > 0) {
    // One extra byte holds the terminator that vsnprintf writes, dropped again below: strf("%d",
    // 42) measures 2, writes into 3 and keeps 2.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

// i must be below text.size(), because the lead byte is read before any bounds check.
size_t utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  // Lead bytes C0, C1, F5 to FF and lone continuation bytes 80 to BF get length 0.
  const size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char b1 = byte(i + 1);
  if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
  if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogates
  if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
  if (b0 == 0xF4 && b1 >= 0x90) return 0;  // above U+10FFFF
  return len;
}

char32_t decodeUtf8(std::string_view text, size_t& i) {
  const size_t len = utf8SequenceLength(text, i);
  const auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
  // U+FFFD stays when the length is 0, and the cases read only the bytes that utf8SequenceLength
  // has checked.
  char32_t c = 0xFFFD;
  switch (len) {
    case 1: c = byte(0); break;
    case 2: c = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F); break;
    // E4 B8 AD gives 0x4000 | 0x38<<6 | 0x2D = U+4E2D.
    case 3: c = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F); break;
    case 4: c = (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F); break;
    default: break;
  }
  // An invalid byte advances i by one, so a scan always makes progress.
  i += len == 0 ? 1 : len;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // ORs together the differences of all byte pairs, with no early exit, so every pair is visited.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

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

size_t unicodeSpaceAt(std::string_view text) {
  if (text.empty()) return 0;
  size_t end = 0;
  const char32_t c = decodeUtf8(text, end);  // invalid bytes read as U+FFFD, no space
  return isUnicodeSpace(c) ? end : 0;
}

// Removes leading spaces one character at a time, then trailing ones by testing the last 1 to 3
// bytes as a single space character.
std::string_view trimUnicodeSpace(std::string_view text) {
  while (size_t n = unicodeSpaceAt(text)) text.remove_prefix(n);
  // From the end: the last character starts at most three bytes back.
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (size_t n = 1; n <= 3 && n <= text.size(); ++n) {
      // A suffix counts only when it decodes as one space exactly n bytes long. For "a" followed
      // by U+3000 (E3 80 80), n = 1 and n = 2 start at continuation bytes and read as U+FFFD, so
      // only n = 3 matches.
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
