// The teacher command record: one JSON object naming a command and carrying
// its arguments. Every key is optional; a missing key is the zero value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "game/records.h"
#include "base/result.h"

namespace qintara {

struct TeacherCommand {
  std::string cmd;
  std::string groupMode;
  int32_t compId = 0;
  int32_t stage = 0;
  int32_t n = 0;
  int32_t factor = 0;  // set_draft_time: the multiple of the class's seconds per draft turn
  std::string text;
  std::string reason;
  Role role = Role::kNone;  // a text naming no board seat reads as kNone
  std::string pin;
  bool force = false;
  bool popup = false;
  std::string preset;
  std::string classId;
  std::string className;
  std::optional<Rules> rules;         // null or missing: none sent
  std::optional<CustomEvent> event;   // null or missing: none sent
  std::string csvText;
  std::optional<GradeWeights> weights;  // null or missing: none sent (set_grade_weights)

  // Not decoded: the rows of csvText with their PINs hashed, made by the
  // frame before it takes the state lock (import_roster).
  std::vector<RosterStudent> roster;
};

// Decodes a request body. Unknown keys are ignored; a value of the wrong type
// (an integer outside 32 bits included) makes decoding fail.
Result<TeacherCommand> decodeTeacherCommand(const Json& body);

}  // namespace qintara
