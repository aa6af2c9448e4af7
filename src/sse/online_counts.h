// What the views know of the open event streams: how many are open per token.
#pragma once

#include <string>
#include <unordered_map>

namespace qintara {

// Login token -> number of open event streams that gave it; only entries
// above 0.
using OnlineCounts = std::unordered_map<std::string, int>;

// At least one stream of the token is open.
inline bool isOnline(const OnlineCounts& online, const std::string& token) {
  if (token.empty()) return false;
  auto it = online.find(token);
  return it != online.end() && it->second > 0;
}

}  // namespace qintara
