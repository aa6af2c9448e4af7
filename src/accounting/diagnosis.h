// Short comments on a company's closed period, shown to its members.
#pragma once

#include <string>
#include <vector>

#include "game/records.h"

namespace qintara {

// Up to three comments (storage, emergency loans, financing costs, idle
// capacity, dumping, else one summary); the bankruptcy text alone for a
// bankrupt company; nothing while the company's period is not closed. Reads
// the game's rules and year.
std::vector<std::string> diagnosePeriod(const CompanyState& c, const Game& game);

}  // namespace qintara
