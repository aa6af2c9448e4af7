// Creation of games and companies, and the random identifiers they use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/random.h"
#include "game/records.h"

namespace qintara {

inline constexpr const char* kDefaultClassID = "default";
inline constexpr const char* kDefaultClassName = "默认实训班";

// A game in preparation under the named preset.
Game newGame(std::string_view classId, std::string_view className, std::string_view presetName);

// A company with its opening balance sheet: cash, the initial manual lines and
// the paid-in capital that balances them. The caller registers it, seats the
// members, raises the game's nextId and appends it.
Company newCompany(int32_t id, CompanyMode mode, std::string_view name, std::string_view motto,
                   const Rules& rules);

// A four-digit invitation code (1000-9999) no company of the game holds, or
// nothing when all 9,000 are taken. A few random draws, then the first free
// code after the last one drawn: the time is bounded however full the class.
std::optional<std::string> genInviteCode(const Game& game, RandomSource& random);

}  // namespace qintara
