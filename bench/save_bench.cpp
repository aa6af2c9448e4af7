// Times the two halves of a save of a class with full journals, one company
// changing between saves as in play: the copy taken under the state lock,
// and the text and durable write after it (temporary file, flush, rename),
// beside the whole text written from scratch for comparison.
//   qintara_save_bench <data folder> [companies] [rounds]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "timing.h"
#include "engine/new_game.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "game/journal.h"
#include "game/records_json.h"
#include "base/text.h"

using namespace qintara;
using qintara::bench::msSince;
using qintara::bench::percentile;
using qintara::bench::Steady;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <data folder> [companies] [rounds]\n", argv[0]);
    return 2;
  }
  const int companies = argc > 2 ? std::atoi(argv[2]) : 300;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 50;
  ServerContext ctx;
  ctx.clock = std::make_unique<SystemClock>();
  ctx.random = std::make_unique<platform::SystemRandom>();
  initStorage(ctx, argv[1]);
  Game game = newGame("bench", "压测班", "classic");
  game.year = 3;
  game.half = 2;
  for (int i = 0; i < companies; ++i) {
    Company c = newCompany(game.nextId++, CompanyMode::kTrio, strf("企业%03d", i), "稳健经营", game.rules);
    c.registered = true;
    for (Role role : kRoles) c.members[role] = Member{role, "学生", "20260001", "", "", 40};
    for (int k = 0; k < 200; ++k) addLog(c, game, strf("采购原料 R1 %d 份，支付 %d万", k, k * 2));
    for (int k = 0; k < 300; ++k) addAudit(c, game, *ctx.clock, "CEO", "学生", "buy_raw", strf("采购 R1 %d 份", k));
    for (int k = 0; k < 12; ++k) c.history.push_back(PeriodHistory{"第1年 Q1", 1, k, 100, 200, 50, 150, 30, 5});
    for (int k = 0; k < 6; ++k) c.goods[Product::kP1].push_back(InventoryBatch{k + 1, 3});
    game.companies.push_back(std::move(c));
  }
  StateLock locked(ctx.state);
  locked.game() = std::move(game);
  save(ctx);  // the first save writes every company

  std::vector<double> lockedMs, writeMs, wholeTextMs;
  size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    Game& g = locked.game();
    Company& acting = g.companies[static_cast<size_t>(r) % g.companies.size()];
    acting.cash += 1;
    addLog(acting, g, strf("第 %d 轮操作", r));
    auto t0 = Steady::now();
    const PendingSave pending = prepareSave(ctx);
    lockedMs.push_back(msSince(t0));
    auto t1 = Steady::now();
    if (!writeSave(ctx, pending)) return 1;
    writeMs.push_back(msSince(t1));
    auto t2 = Steady::now();
    bytes = toIndentedJSONText(g).size();
    wholeTextMs.push_back(msSince(t2));
  }
  std::printf(
      "{\"companies\":%d,\"bytes\":%zu,\"lockedMedian\":%.3f,\"lockedP99\":%.3f,\"writeMedian\":%.2f,"
      "\"writeP99\":%.2f,\"wholeTextMedian\":%.2f}\n",
      companies, bytes, percentile(lockedMs, 50), percentile(lockedMs, 99), percentile(writeMs, 50),
      percentile(writeMs, 99), percentile(wholeTextMs, 50));
  return 0;
}
