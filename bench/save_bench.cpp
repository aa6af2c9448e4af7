// Times the save of a 60-company class with full journals: the JSON text alone
// and the whole durable save (temporary file, flush to disk, rename), which
// runs under the state lock.
//   qintara_save_bench <data folder> [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/new_game.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "types/journal.h"
#include "types/records_json.h"
#include "types/text.h"

using namespace qintara;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <data folder> [rounds]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  ServerContext ctx;
  ctx.clock = std::make_unique<SystemClock>();
  ctx.random = std::make_unique<platform::SystemRandom>();
  initStorage(ctx, argv[1]);
  Game game = newGame("bench", "压测班", "classic");
  game.year = 3;
  game.half = 2;
  for (int i = 0; i < 60; ++i) {
    Company c = newCompany(game.nextId++, CompanyMode::kTrio, strf("企业%02d", i), "稳健经营", game.rules);
    c.registered = true;
    for (const char* role : {"CEO", "CFO", "CMO"}) c.members[role] = Member{role, "学生", "20260001", "", "", 40};
    for (int k = 0; k < 200; ++k) addLog(c, game, strf("采购原料 R1 %d 份，支付 %d万", k, k * 2));
    for (int k = 0; k < 300; ++k) addAudit(c, game, *ctx.clock, "CEO", "学生", "buy_raw", strf("采购 R1 %d 份", k));
    for (int k = 0; k < 12; ++k) c.history.push_back(PeriodHistory{"第1年 Q1", 1, k, 100, 200, 50, 150, 30, 5});
    for (int k = 0; k < 6; ++k) c.goods[Product::kP1].push_back(InventoryBatch{k + 1, 3});
    game.companies.push_back(std::move(c));
  }
  ctx.state.setGame(std::move(game));

  std::vector<double> jsonMs, saveMs;
  size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    bytes = toIndentedJSONText(ctx.state.game()).size();
    auto t1 = std::chrono::steady_clock::now();
    save(ctx);
    auto t2 = std::chrono::steady_clock::now();
    jsonMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    saveMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto p99 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
  };
  std::printf("{\"bytes\":%zu,\"jsonMedian\":%.2f,\"saveMedian\":%.2f,\"saveP99\":%.2f}\n", bytes, median(jsonMs),
              median(saveMs), p99(saveMs));
  return 0;
}
