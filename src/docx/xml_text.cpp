/*
 * Escapes text for XML and makes class names usable in Windows file names.
 */
#include "docx/xml_text.h"

#include <cstdint>

#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kDefaultClassPart = "实训班";

bool isForbiddenInFileName(char c) {
  // Control bytes below 0x20 are refused. Bytes of multibyte UTF-8 are all 0x80 or more, so a
  // character is never cut.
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
  for (char c : trimUnicodeSpace(text))
    if (!isForbiddenInFileName(c)) kept += c;
  // Trims again because removed bytes can expose spaces: "<  x>" leaves "  x", then "x". An empty
  // result falls back to the default class part.
  std::string result(trimUnicodeSpace(kept));
  return result.empty() ? kDefaultClassPart : result;
}

}  // namespace qintara
