// JSON text for the whole system: one encoder, so that every reply, payload and
// file writes '<', '>' and '&' as \u003c, \u003e and \u0026 and never emits
// invalid UTF-8.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An enumeration has no JSON form unless it declares one (its text form, see
// game/stages.h): the library's default would write its number.
#define JSON_DISABLE_ENUM_SERIALIZATION 1
#include <nlohmann/json.hpp>

#include "base/result.h"

namespace qintara {

using Json = nlohmann::ordered_json;

// Compact JSON text (no spaces), as sent over the network.
std::string toJSONText(const Json& value);
// JSON indented by one space per level, as written to class and slot files.
std::string toIndentedJSONText(const Json& value);
// Appends the text as a JSON string: quoted; '"', '\\' and control characters
// escaped; '<', '>', '&', U+2028 and U+2029 as \u003c, \u003e, \u0026,
// \u2028 and \u2029; each byte that is not valid UTF-8 as U+FFFD.
void appendJSONString(std::string& out, std::string_view text);

// Writes JSON text piece by piece in the layout of the two functions above:
// compact, or indented by one space per level with ": " after keys; an empty
// object or list is "{}" or "[]". The caller writes a value after each key and
// after each element() call.
class JSONTextWriter {
 public:
  // `depth`: how many containers the text will stand in, for the indent of
  // a value written on its own and spliced into a bigger text later.
  JSONTextWriter(std::string& out, bool indent, size_t depth = 0)
      : out_(out), indent_(indent), firsts_(depth, false) {}

  void beginObject() { open('{'); }
  void key(std::string_view name) {
    element();
    appendJSONString(out_, name);
    out_ += indent_ ? ": " : ":";
  }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  // Before each element of a list (and, through key(), each key).
  void element() {
    if (!firsts_.back()) out_ += ',';
    firsts_.back() = false;
    newline();
  }
  void endArray() { close(']'); }

  void string(std::string_view text) { appendJSONString(out_, text); }
  // A value already written as JSON text at this depth.
  void raw(std::string_view text) { out_ += text; }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  template <class Int>
  void integer(Int n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, static_cast<size_t>(end - buf));
  }
  // A whole JSON value.
  void value(const Json& v);

 private:
  void open(char bracket) {
    out_ += bracket;
    firsts_.push_back(true);
  }
  void close(char bracket) {
    const bool empty = firsts_.back();
    firsts_.pop_back();
    if (!empty) newline();
    out_ += bracket;
  }
  void newline() {
    if (!indent_) return;
    out_ += '\n';
    out_.append(firsts_.size(), ' ');
  }

  std::string& out_;
  bool indent_;
  std::vector<bool> firsts_;  // per open container: nothing written in it yet
};

// The value as a whole number of the type's range; nothing for fractions,
// other types and numbers outside the range.
template <class Int>
std::optional<Int> integerOf(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(u);
  } else if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    if (n >= std::numeric_limits<Int>::min() && n <= std::numeric_limits<Int>::max()) return static_cast<Int>(n);
  }
  return std::nullopt;
}

// Reads optional keys of a JSON object into fields: a missing or null key
// leaves the field as it is; a value of the wrong type (for integers: a
// fraction or a number outside 32 bits) fails the read and names the key.
class OptionalKeys {
 public:
  explicit OptionalKeys(const Json& object) : object_(object) {}

  void read(const char* key, std::string& out);
  void read(const char* key, bool& out);
  void read(const char* key, int32_t& out);
  // A record, decoded by its from_json.
  template <class T>
  void read(const char* key, std::optional<T>& out) {
    const Json* v = find(key);
    if (!v) return;
    try {
      out = v->get<T>();
    } catch (const std::exception&) {
      fail(key);
    }
  }

  bool ok() const { return failedKey_.empty(); }
  // The key of the first value of the wrong type.
  const std::string& failedKey() const { return failedKey_; }

 private:
  const Json* find(const char* key) const;
  void fail(const char* key);

  const Json& object_;
  std::string failedKey_;
};

// Parses one JSON value; text after the value is an error.
Result<Json> parseJSON(std::string_view text);
// Parses the first JSON value of the text and ignores whatever follows it.
Result<Json> parseFirstJSONValue(std::string_view text);

}  // namespace qintara
