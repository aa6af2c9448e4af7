// The class roster as the teacher pastes it: one student a line,
// "学号,姓名[,组名[,角色]]", with an optional header line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "game/records.h"

namespace qintara {

// The roster rows of the text, in line order, each with the default PIN in
// its hashed form. Slow for a long roster: run it outside the state lock.
std::vector<RosterStudent> parseRoster(std::string_view csvText, std::string_view defaultPin, RandomSource& random);

}  // namespace qintara
