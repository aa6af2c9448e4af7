/*
 * Implements the system's JSON encoding. appendJSONString escapes text byte by byte, and
 * JSONTextWriter::value walks a value recursively through the writer's begin, key, element and end
 * calls. The two public text functions differ only in indentation. OptionalKeys looks up keys,
 * treating null as missing, and keeps only the first key of the wrong type. The parsers turn the
 * library's exceptions into failed Results.
 */
#include "base/json.h"

#include <sstream>

#include "base/text.h"

namespace qintara {
namespace {

// Characters copied as they are: printable ASCII except the quote, the
// backslash and the three a browser could read as markup.
bool isPlainAscii(unsigned char c) {
  // Bytes of 0x80 and above are excluded here, so UTF-8 sequences always go through validation.
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

std::string jsonText(const Json& value, bool indent) {
  std::string out;
  JSONTextWriter writer(out, indent);
  writer.value(value);
  return out;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < s.size();) {
    // Runs of characters that need no escaping are copied at once.
    size_t run = i;
    while (run < s.size() && isPlainAscii(static_cast<unsigned char>(s[run]))) ++run;
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const size_t len = utf8SequenceLength(s, i);
      // A length of 0 is handled as an invalid byte. Only that one byte is replaced and scanning
      // resumes at the next, so one bad byte never swallows valid text after it.
      if (len == 0) {
        out += "\xEF\xBF\xBD";  // an invalid byte becomes U+FFFD
        ++i;
      } else if (len == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        // The line and paragraph separators end a line in JavaScript.
        out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        i += 3;
      } else {
        // Any other valid multibyte sequence is copied unchanged, since JSON allows raw UTF-8.
        out.append(s.data() + i, len);
        i += len;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    ++i;
  }
  out += '"';
}

void JSONTextWriter::value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      beginObject();
      // Keys are written in the object's stored order, since Json is ordered_json.
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      endObject();
      break;
    case Json::value_t::array:
      beginArray();
      for (const Json& item : v) {
        element();
        value(item);
      }
      endArray();
      break;
    case Json::value_t::string: string(v.get_ref<const std::string&>()); break;
    case Json::value_t::boolean: boolean(v.get<bool>()); break;
    case Json::value_t::number_integer: integer(v.get<int64_t>()); break;
    // Signed and unsigned integers are handled apart, so values above INT64_MAX print exactly.
    case Json::value_t::number_unsigned: integer(v.get<uint64_t>()); break;
    // nlohmann's shortest form that reads back to the same double.
    case Json::value_t::number_float: out_ += v.dump(); break;
    // Any remaining type, such as null, is written as null.
    default: out_ += "null"; break;
  }
}

std::string toJSONText(const Json& value) { return jsonText(value, false); }

std::string toIndentedJSONText(const Json& value) { return jsonText(value, true); }

const Json* OptionalKeys::find(const char* key) const {
  auto it = object_.find(key);
  // A key present with a null value counts as missing, so the caller's field keeps its value.
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void OptionalKeys::fail(const char* key) {
  // Only the first failing key is kept, and later failures do not overwrite it.
  if (failedKey_.empty()) failedKey_ = key;
}

void OptionalKeys::read(const char* key, std::string& out) {
  const Json* v = find(key);
  if (!v) return;
  if (v->is_string()) {
    out = v->get<std::string>();
  } else {
    fail(key);
  }
}

void OptionalKeys::read(const char* key, bool& out) {
  const Json* v = find(key);
  if (!v) return;
  if (v->is_boolean()) {
    out = v->get<bool>();
  } else {
    fail(key);
  }
}

void OptionalKeys::read(const char* key, int32_t& out) {
  const Json* v = find(key);
  if (!v) return;
  // Only whole numbers in int32_t range are accepted. 1.0 is stored as a float and fails, as does
  // 2147483648.
  if (auto n = integerOf<int32_t>(*v)) {
    out = *n;
  } else {
    fail(key);
  }
}

Result<Json> parseJSON(std::string_view text) {
  try {
    // Json::parse throws on malformed text or trailing content. The catch turns the message into a
    // failure.
    return Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Result<Json>::failure(e.what());
  }
}

Result<Json> parseFirstJSONValue(std::string_view text) {
  try {
    // operator>> reads from an istream, so the text is copied into one. After the first value it
    // stops without checking what follows.
    std::istringstream in{std::string(text)};
    Json value;
    in >> value;  // reads one value and stops, leaving the rest unread
    return value;
  } catch (const std::exception& e) {
    return Result<Json>::failure(e.what());
  }
}

}  // namespace qintara
