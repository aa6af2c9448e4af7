// Writes a class after a few years of play into a data folder, for the
// big-class benchmark: K trio companies with full journals (log, audit trail,
// history, stock layers), in stage 1 of year 4, every seat holding the login
// token "bench-<company index>-<role>".
//   qintara_big_class <data folder> [companies]
#include <cstdio>
#include <cstdlib>

#include "engine/new_game.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "types/journal.h"
#include "types/text.h"

using namespace qintara;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <data folder> [companies]\n", argv[0]);
    return 2;
  }
  const int companies = argc > 2 ? std::atoi(argv[2]) : 300;
  ServerContext ctx;
  ctx.clock = std::make_unique<SystemClock>();
  ctx.random = std::make_unique<platform::SystemRandom>();
  initStorage(ctx, argv[1]);
  Game game = newGame("bigclass", "压测大班", "classic");
  game.groupMode = GroupMode::kMixed;
  game.year = 4;
  game.half = 1;
  for (int k = 0; k < 200; ++k) game.news.push_back(strf("第%d年 市场新闻 %d", k / 50 + 1, k));
  for (int i = 0; i < companies; ++i) {
    Company c = newCompany(game.nextId++, CompanyMode::kTrio, strf("大班企业%03d", i), "稳健经营", game.rules);
    c.registered = true;
    c.stage = 1;
    for (const char* role : {"CEO", "CFO", "CMO"})
      c.members[role] = Member{role, "学生", strf("2026%04d", i), "", strf("bench-%d-%s", i, role), 40};
    for (int k = 0; k < 200; ++k) addLog(c, game, strf("采购原料 R1 %d 份，支付 %d万", k, k * 2));
    for (int k = 0; k < 380; ++k) addAudit(c, game, *ctx.clock, "CEO", "学生", "buy_raw", strf("采购 R1 %d 份", k));
    for (int k = 0; k < 12; ++k) c.history.push_back(PeriodHistory{"第1年 Q1", 1, k, 100, 200, 50, 150, 30, 5});
    for (int k = 0; k < 6; ++k) c.goods[Product::kP1].push_back(InventoryBatch{k + 1, 3});
    game.companies.push_back(std::move(c));
  }
  StateLock locked(ctx.state);
  ctx.state.setGame(std::move(game));
  save(ctx);
  std::printf("%s\n", classFilePath(ctx, "bigclass").string().c_str());
  return 0;
}
