// Login token -> seat, so that finding a member does not walk every seat of
// the class. The table is immutable and shared: it is made anew whenever the
// seats may have changed (registration, teacher commands, a game replaced),
// and every holder of the old one keeps a consistent copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/records.h"

namespace qintara {

struct SeatPosition {
  size_t company = 0;  // index in the game's company list
  Role role = Role::kNone;  // key in the company's members map
};

class SeatTable {
 public:
  // Every non-empty token of the game; when two seats hold the same token the
  // first in company-list and role order wins, as a walk of the seats would.
  static std::shared_ptr<const SeatTable> of(const Game& game);

  // Where the token sat when the table was made; null when it held no seat.
  const SeatPosition* find(std::string_view token) const;

 private:
  std::unordered_map<std::string, SeatPosition> seats_;
};

}  // namespace qintara
