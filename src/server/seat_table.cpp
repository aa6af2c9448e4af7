/*
 * Builds an immutable map from login token to seat position by walking the game's companies and
 * their members, and looks tokens up in it.
 */
#include "server/seat_table.h"

namespace qintara {

std::shared_ptr<const SeatTable> SeatTable::of(const Game& game) {
  auto table = std::make_shared<SeatTable>();
  for (size_t i = 0; i < game.companies.size(); ++i)
    for (const auto& [role, member] : game.companies[i].members)
      if (!member.token.empty()) table->seats_.emplace(member.token, SeatPosition{i, role});
  return table;
}

const SeatPosition* SeatTable::find(std::string_view token) const {
  // An empty token never matches, even though unassigned seats hold empty tokens.
  if (token.empty()) return nullptr;
  auto it = seats_.find(std::string(token));
  return it == seats_.end() ? nullptr : &it->second;
}

}  // namespace qintara
