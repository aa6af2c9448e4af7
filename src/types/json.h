// JSON text for the whole system: one encoder, so that every reply, payload and
// file writes '<', '>' and '&' as \u003c, \u003e and \u0026 and never emits
// invalid UTF-8.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "types/result.h"

namespace qintara {

using Json = nlohmann::ordered_json;

// Compact JSON text (no spaces), as sent over the network.
std::string toJsonText(const Json& value);
// JSON indented by one space per level, as written to class and slot files.
std::string toIndentedJsonText(const Json& value);
// Parses one JSON value; text after the value is an error.
Result<Json> parseJson(std::string_view text);
// Parses the first JSON value of the text and ignores whatever follows it.
Result<Json> parseFirstJsonValue(std::string_view text);

}  // namespace qintara
