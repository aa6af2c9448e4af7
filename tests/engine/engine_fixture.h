// A small hand-built class for the engine tests: a game under chosen rules,
// registered companies made by newCompany, and a clock that stands still.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "accounting/balance_sheet.h"
#include "engine/new_game.h"
#include "base/clock.h"
#include "game/records.h"

namespace qintara {

struct EngineFixture {
  ManualClock clock;
  Game game;

  explicit EngineFixture(const char* preset = "simple") : game(newGame("t", "测试班", preset)) {
    game.rules.randomSeed = 20260101;
    game.companies.reserve(32);  // references to companies stay valid while a test adds more
  }

  // A registered company appended to the class, in stage 1 of the current
  // period (stage 0 before the first period); returns its id.
  int32_t add(const std::string& name, bool ai = false) {
    Company c = newCompany(game.nextId++, CompanyMode::kSolo, name, "", game.rules);
    c.registered = true;
    c.stage = game.year > 0 ? 1 : 0;
    c.isAi = ai;
    c.members[Role::kCEO] = Member{Role::kCEO, name, "", "", "", 0};
    game.companies.push_back(std::move(c));
    return game.companies.back().id;
  }

  Company& co(int32_t id) { return *game.findCompany(id); }
};

// The two sides of the balance sheet agree.
inline ::testing::AssertionResult balanced(const Company& c) {
  const int32_t assetsLessDebts = totalAssets(c) - totalLiabilities(c);
  if (assetsLessDebts == bookEquity(c)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << c.name << ": assets - liabilities = " << assetsLessDebts
                                       << " but book equity = " << bookEquity(c) << " (stage " << c.stage << ")";
}

// Every company of the class is balanced.
inline void expectAllBalanced(const Game& g, const std::string& when) {
  for (const Company& c : g.companies) EXPECT_TRUE(balanced(c)) << when;
}

// The quantity and unit cost of each batch, oldest first.
using Layers = std::vector<std::pair<int32_t, int32_t>>;
inline Layers layers(const Batches& b) {
  Layers out;
  for (const auto& l : b) out.emplace_back(l.qty, l.unitCost);
  return out;
}

}  // namespace qintara
