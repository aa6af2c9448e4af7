#include "types/json.h"

#include <sstream>

namespace qintara {
namespace {

// Escapes the characters a browser could read as markup. In JSON text these
// bytes only ever occur inside strings, so a byte-wise pass is exact. The line
// and paragraph separators are escaped too, so the text is valid JavaScript.
std::string escapeForHtml(std::string text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string toJsonText(const Json& value) {
  return escapeForHtml(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string toIndentedJsonText(const Json& value) {
  return escapeForHtml(value.dump(1, ' ', false, Json::error_handler_t::replace));
}

Result<Json> parseJson(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Result<Json>::failure(e.what());
  }
}

Result<Json> parseFirstJsonValue(std::string_view text) {
  try {
    std::istringstream in{std::string(text)};
    Json value;
    in >> value;  // reads one value and stops, leaving the rest unread
    return value;
  } catch (const std::exception& e) {
    return Result<Json>::failure(e.what());
  }
}

}  // namespace qintara
