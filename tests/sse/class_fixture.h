// A small class for the view tests: companies made by the real constructor,
// registered and seated, with the tokens their members log in with.
#pragma once

#include <string>
#include <vector>

#include "engine/new_game.h"
#include "base/json.h"
#include "game/records.h"

namespace qintara::testing {

inline Game classGame(const char* preset = "simple") { return newGame("c1", "测试班", preset); }

// Appends a registered company; `seats` are the roles seated, each member's
// token being "<name>-<role>".
inline Company& addCompany(Game& game, const std::string& name, const std::string& mode = "solo",
                           std::vector<std::string> seats = {"CEO"}) {
  Company c = newCompany(game.nextId++, enumOf<CompanyMode>(mode), name, "口号", game.rules);
  c.registered = true;
  for (const auto& role : seats) {
    Member m;
    m.role = enumOf<Role>(role);
    m.name = name + "的" + role;
    m.token = name + "-" + role;
    c.members[m.role] = m;
  }
  game.companies.push_back(std::move(c));
  return game.companies.back();
}

// The keys of a view object, in the order written.
inline std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  return keys;
}

}  // namespace qintara::testing
