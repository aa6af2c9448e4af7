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

// White space as Unicode defines it, including the no-break space U+00A0 and
// the ideographic space U+3000 that Chinese input methods type.
bool isUnicodeSpace(char32_t c);
// Byte length of the white-space character that starts the text, or 0.
// Invalid UTF-8 is never white space.
size_t unicodeSpaceAt(std::string_view text);
// The text without white space at either end.
std::string_view trimUnicodeSpace(std::string_view text);

}  // namespace qintara
