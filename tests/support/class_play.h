// Playing a class through the real server the way the API tests do: student
// actions spaced beyond the per-company limit of one action per 120 ms.
#pragma once

#include <string>

#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {

// One student action sent 130 ms after the last, and again (up to five
// times) while a busy machine answers it as too fast.
Json actSpaced(const LiveServer& server, const std::string& token, Json request);

}  // namespace qintara::testing
