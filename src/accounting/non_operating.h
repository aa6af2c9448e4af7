// Money that moves outside the ordinary actions: non-operating gains and
// losses, and the forced emergency loan that covers a payment a company cannot
// refuse. Neither marks the game changed; the caller does.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/records.h"

namespace qintara {

// Books a non-operating gain (amount > 0) or loss (amount < 0) into cash, the
// ledger and, by stage, retained earnings, the struck net profit and the last
// history row; logs message when it is not empty. An amount of 0 does nothing.
void applyNonOp(Company& c, const Game& game, int32_t amount, std::string_view message);

// After settlement has struck the period's profit, the period's history row
// mirrors the books: overwrites the last row's cash, total assets, total
// liabilities, equity and net profit (nothing when there is no row).
void refreshLastHistoryRow(Company& c);

// When need exceeds cash, lends the shortfall as an emergency loan at the
// game's emergencyRatePct so that cash equals need, and logs it. Does not pay
// need; the caller does afterwards.
void ensureCashForMandatoryOutflow(Company& c, const Game& game, int32_t need);

}  // namespace qintara
