// Invitation codes in a nearly full class, and the opening lines of a new
// company under rules that ask for more than a factory holds.
#include <gtest/gtest.h>

#include <climits>

#include "accounting/lines.h"
#include "engine/new_game.h"

namespace qintara {
namespace {

Game classWithCodes(int first, int last) {
  Game g = newGame("c1", "班", "simple");
  for (int code = first; code <= last; ++code) {
    Company c = newCompany(g.nextId++, CompanyMode::kTrio, "组", "", g.rules);
    c.inviteCode = std::to_string(code);
    g.companies.push_back(std::move(c));
  }
  return g;
}

TEST(InviteCodes, TheLastFreeCodeIsFoundWhateverTheDrawsAndNoneWhenAllAreTaken) {
  Game g = classWithCodes(1000, 9999);
  FixedRandom random({0x12, 0x34});
  EXPECT_FALSE(genInviteCode(g, random).has_value());
  // Codes that are not four digits from 1000 on take nothing away.
  g.companies[4321 - 1000].inviteCode = "04321";
  g.companies.push_back(newCompany(g.nextId++, CompanyMode::kTrio, "旧档", "", g.rules));
  g.companies.back().inviteCode = "x999";
  for (uint8_t seed : {0x00, 0x7f, 0xff}) {
    FixedRandom draws({seed, static_cast<uint8_t>(seed ^ 0x55)});
    EXPECT_EQ(genInviteCode(g, draws), "4321") << int(seed);
  }
}

TEST(InviteCodes, AFreeCodeIsTakenFromTheDraws) {
  Game g = classWithCodes(1000, 1000);
  // 0x0000 gives 1000 (taken); 0x0001 gives 1001.
  FixedRandom random({0x00, 0x00, 0x00, 0x01});
  EXPECT_EQ(genInviteCode(g, random), "1001");
}

TEST(NewCompany, OpeningLinesStopAtTheFactoryLimit) {
  Rules rules = newGame("c1", "班", "simple").rules;
  for (int32_t asked : {INT32_MAX, kMaxLinesPerCompany + 1, -5}) {
    rules.initManualLines = asked;
    Company c = newCompany(1, CompanyMode::kSolo, "甲", "", rules);
    const int32_t lines = asked < 0 ? 0 : kMaxLinesPerCompany;
    EXPECT_EQ(static_cast<int32_t>(c.lines.size()), lines) << asked;
    EXPECT_EQ(c.paidInCapital, rules.initCash + lines * rules.lineTerms[LineKind::kManual].cost) << asked;
  }
}

}  // namespace
}  // namespace qintara
