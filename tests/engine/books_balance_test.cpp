#include <gtest/gtest.h>

#include "accounting/balance_sheet.h"
#include "accounting/non_operating.h"
#include "engine/new_game.h"

namespace qintara {
namespace {

// Assets less liabilities equal the owners' accounts for a company founded by
// newCompany and then moved only by non-operating items and emergency loans,
// in every stage.
TEST(BooksBalance, BooksBalanceAfterNonOperatingItemsAndEmergencyLoans) {
  // A gain, or a fine of `amount` (negative) beyond the cash held when overdraws.
  struct Step {
    int32_t amount;
    bool overdraws;
  };
  const Step steps[] = {{7, false}, {-3, false}, {-25, true}, {12, false}, {-4, false}, {-1, true}};
  for (const char* preset : {"simple", "classic"}) {
    for (int stage = 0; stage <= 5; ++stage) {
      Game game = newGame("c1", "班", preset);
      game.year = stage == 0 ? 0 : 2;
      game.half = stage == 0 ? 0 : 1;
      Company c = newCompany(1, CompanyMode::kSolo, "甲", "", game.rules);
      c.registered = true;
      c.stage = stage;
      c.history.push_back(PeriodHistory{});
      ASSERT_EQ(totalAssets(c) - totalLiabilities(c), bookEquity(c)) << preset << " founded";

      for (const Step& step : steps) {
        int32_t amount = step.overdraws ? step.amount - c.cash : step.amount;
        if (amount < 0) ensureCashForMandatoryOutflow(c, game, -amount);
        applyNonOp(c, game, amount, "调整");
        EXPECT_GE(c.cash, 0);
        EXPECT_EQ(totalAssets(c) - totalLiabilities(c), bookEquity(c))
            << preset << " stage " << stage << " after " << amount;
      }
      EXPECT_EQ(loanEmergencyTotal(c), 26) << preset << " stage " << stage;
      EXPECT_EQ(c.loans.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace qintara
