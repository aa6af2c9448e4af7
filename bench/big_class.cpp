// Writes the big class of the benchmarks (big_class_game.h) into a data
// folder, for the big-class row of bench/run.sh.
//   qintara_big_class <data folder> [companies]
#include <cstdio>
#include <cstdlib>

#include "big_class_game.h"
#include "platform/platform.h"
#include "storage/storage.h"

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
  Game game = bigClassGame(companies, *ctx.clock);
  StateLock locked(ctx.state);
  locked.game() = std::move(game);
  save(ctx);
  std::printf("%s\n", classFilePath(ctx, "bigclass").string().c_str());
  return 0;
}
