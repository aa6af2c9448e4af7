// Small text helpers shared by every module.
#pragma once

#include <string>
#include <string_view>

namespace qintara {

// printf-style formatting into a std::string (%d for int, %lld for int64_t,
// %s for const char*). Message templates keep the exact wording of the
// user-facing texts.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string strf(const char* format, ...);

// UTF-8, one definition for the whole program: a valid sequence is the
// shortest encoding of a code point up to U+10FFFF that is not a surrogate.
// Byte length of the valid sequence starting at text[i], or 0 when the bytes
// there are not one.
size_t utf8SequenceLength(std::string_view text, size_t i);
// Decodes the code point at text[i] and moves i past it; bytes that are not a
// valid sequence decode one at a time, each as U+FFFD.
char32_t decodeUtf8(std::string_view text, size_t& i);
// Appends the UTF-8 encoding of a code point (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

// Equality whose time does not depend on where the texts differ (only on
// their lengths), for secrets: login tokens, PINs, hashes.
bool constantTimeEquals(std::string_view a, std::string_view b);

// White space as Unicode defines it, including the no-break space U+00A0 and
// the ideographic space U+3000 that Chinese input methods type.
bool isUnicodeSpace(char32_t c);
// Byte length of the white-space character that starts the text, or 0.
// Invalid UTF-8 is never white space.
size_t unicodeSpaceAt(std::string_view text);
// The text without white space at either end.
std::string_view trimUnicodeSpace(std::string_view text);

}  // namespace qintara
