/*
 * Decodes a teacher command from a JSON body through OptionalKeys, which reads each listed key
 * into its field and reports a wrong type through ok() and failedKey(). The role is read as text
 * and mapped with enumOf, so an unknown seat name becomes kNone rather than a failure.
 */
#include "handlers/teacher/command.h"

#include "game/records_json.h"

namespace qintara {

Result<TeacherCommand> decodeTeacherCommand(const Json& body) {
  TeacherCommand c;
  if (body.is_null()) return c;  // a null body is an empty command, as for any record
  if (!body.is_object()) return Result<TeacherCommand>::failure("expected a JSON object");
  OptionalKeys keys(body);
  keys.read("cmd", c.cmd);
  keys.read("groupMode", c.groupMode);
  keys.read("compId", c.compId);
  keys.read("stage", c.stage);
  keys.read("n", c.n);
  keys.read("factor", c.factor);
  keys.read("text", c.text);
  keys.read("reason", c.reason);
  std::string role;
  keys.read("role", role);
  c.role = enumOf<Role>(role);
  keys.read("pin", c.pin);
  keys.read("force", c.force);
  keys.read("popup", c.popup);
  keys.read("preset", c.preset);
  keys.read("classId", c.classId);
  keys.read("className", c.className);
  keys.read("rules", c.rules);
  keys.read("event", c.event);
  keys.read("csvText", c.csvText);
  keys.read("weights", c.weights);
  // The reply names the failing key, which helps a teacher client find the bad field.
  if (!keys.ok()) return Result<TeacherCommand>::failure("key " + keys.failedKey() + ": wrong type");
  return c;
}

}  // namespace qintara
