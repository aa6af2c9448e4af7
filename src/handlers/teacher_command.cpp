/*
 * Decodes a teacher command's JSON body into a TeacherCommand. A null body gives an all-default
 * command, and a non-object body is a failure. Otherwise each listed key is read through Fields,
 * which leaves absent or null keys at their defaults and throws on a wrong type. The throw is
 * turned into a failure Result that carries the message. Keys not listed are ignored.
 */
#include "handlers/teacher_command.h"

#include <limits>
#include <stdexcept>

#include "types/records_json.h"

namespace qintara {
namespace {

// Reads the keys of the command object; null and missing keys leave the zero
// value, a wrong type throws (caught at the end of decodeTeacherCommand).
class Fields {
 public:
  explicit Fields(const Json& body) : body_(body) {}

  const Json* find(const char* key) const {
    auto it = body_.find(key);
    // A JSON null is treated the same as a missing key.
    if (it == body_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  void read(const char* key, std::string& out) const {
    const Json* v = find(key);
    if (!v) return;
    // fail throws, so out is assigned only when the type check passes.
    if (!v->is_string()) fail(key);
    out = v->get<std::string>();
  }
  void read(const char* key, bool& out) const {
    const Json* v = find(key);
    if (!v) return;
    if (!v->is_boolean()) fail(key);
    out = v->get<bool>();
  }
  // Only integers within the int32 range are accepted: -5 is read, while 3000000000 and 2.5 both
  // fail. An unsigned value above the maximum fails the first test and is excluded from the
  // second.
  void read(const char* key, int32_t& out) const {
    const Json* v = find(key);
    if (!v) return;
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (v->is_number_unsigned() && v->get<uint64_t>() <= static_cast<uint64_t>(hi)) {
      out = static_cast<int32_t>(v->get<uint64_t>());
    } else if (v->is_number_integer() && !v->is_number_unsigned() && v->get<int64_t>() >= lo &&
               v->get<int64_t>() <= hi) {
      out = static_cast<int32_t>(v->get<int64_t>());
    } else {
      fail(key);
    }
  }
  template <class T>
  void read(const char* key, std::optional<T>& out) const {
    const Json* v = find(key);
    if (!v) return;
    // There is no explicit type check here; a value that get<T> cannot convert throws a library
    // exception, which the catch in decodeTeacherCommand also handles.
    out = v->get<T>();
  }

 private:
  [[noreturn]] static void fail(const char* key) {
    throw std::runtime_error(std::string("key ") + key + ": wrong type");
  }
  const Json& body_;
};

}  // namespace

Result<TeacherCommand> decodeTeacherCommand(const Json& body) {
  TeacherCommand c;
  if (body.is_null()) return c;  // a null body is an empty command, as for any record
  if (!body.is_object()) return Result<TeacherCommand>::failure("expected a JSON object");
  try {
    Fields f(body);
    f.read("cmd", c.cmd);
    f.read("groupMode", c.groupMode);
    f.read("compId", c.compId);
    f.read("stage", c.stage);
    f.read("n", c.n);
    f.read("text", c.text);
    f.read("reason", c.reason);
    f.read("role", c.role);
    f.read("pin", c.pin);
    f.read("force", c.force);
    f.read("popup", c.popup);
    f.read("preset", c.preset);
    f.read("classId", c.classId);
    f.read("className", c.className);
    f.read("rules", c.rules);
    f.read("event", c.event);
    f.read("csvText", c.csvText);
  } catch (const std::exception& e) {
    return Result<TeacherCommand>::failure(e.what());
  }
  return c;
}

}  // namespace qintara
