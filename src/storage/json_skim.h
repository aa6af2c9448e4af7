// The parts of a JSON text found without building its tree: the elements of
// a list and the members of an object, as slices of the text. Meant for files
// of tens of megabytes of which one part is needed (one save slot of
// several): skimming checks only strings and nesting, and costs no memory
// beyond the slices; the caller parses the slices it uses. Nothing when the
// text is not a list (an object) with balanced nesting and closed strings.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qintara {

std::optional<std::vector<std::string_view>> skimListElements(std::string_view text);

struct SkimmedMember {
  std::string_view key;    // the key's JSON string, quotes and escapes included
  std::string_view value;  // the value's JSON text
};
std::optional<std::vector<SkimmedMember>> skimObjectMembers(std::string_view text);

}  // namespace qintara
