#include "big_class_game.h"

#include "engine/new_game.h"
#include "game/journal.h"
#include "base/text.h"

namespace qintara {

Game bigClassGame(int companies, const Clock& clock) {
  Game game = newGame("bigclass", "压测大班", "classic");
  game.groupMode = GroupMode::kMixed;
  game.year = 4;
  game.half = 1;
  for (int k = 0; k < 200; ++k) game.news.push_back(strf("第%d年 市场新闻 %d", k / 50 + 1, k));
  for (int i = 0; i < companies; ++i) {
    Company c = newCompany(game.nextId++, CompanyMode::kTrio, strf("大班企业%03d", i), "稳健经营", game.rules);
    c.registered = true;
    c.stage = 1;
    for (Role role : kRoles)
      c.members[role] = Member{role, "学生", strf("2026%04d", i), "", strf("bench-%d-%s", i, codeOf(role)), 40};
    for (int k = 0; k < 200; ++k) addLog(c, game, strf("采购原料 R1 %d 份，支付 %d万", k, k * 2));
    for (int k = 0; k < 380; ++k) addAudit(c, game, clock, "CEO", "学生", "buy_raw", strf("采购 R1 %d 份", k));
    for (int k = 0; k < 12; ++k) c.history.push_back(PeriodHistory{"第1年 Q1", 1, k, 100, 200, 50, 150, 30, 5});
    for (int k = 0; k < 6; ++k) c.goods[Product::kP1].push_back(InventoryBatch{k + 1, 3});
    game.companies.push_back(std::move(c));
  }
  return game;
}

}  // namespace qintara
