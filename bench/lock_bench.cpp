// Times the work done under the state lock in the big class (big_class_game.h),
// in-process, so that the figures do not depend on a load generator or on
// other programs sharing the machine as much as the server's own do. Each round
// plays one period: broadcast ticks, student actions while the last tick's
// copy of the game is still held (as while the views are built), then the
// teacher commands of a period through the command frame (its save included).
//   qintara_lock_bench <data folder> [companies] [rounds]
// Prints one line per kind of locked work: count, median, p90, p99 and max in
// ms, then the peak resident memory of the process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "big_class_game.h"
#include "timing.h"
#include "handlers/student/frame.h"
#include "handlers/teacher/frame.h"
#include "platform/platform.h"
#include "sse/broadcaster.h"
#include "storage/storage.h"
#include "base/text.h"

using namespace qintara;
using qintara::bench::msSince;
using qintara::bench::percentile;
using qintara::bench::Steady;

namespace {

long statusKB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return 0;
}

void report(const std::string& kind, const std::vector<double>& ms) {
  if (ms.empty()) return;
  std::printf("%-16s n=%-4zu median %8.3f  p90 %8.3f  p99 %8.3f  max %8.3f\n", kind.c_str(), ms.size(),
              percentile(ms, 50), percentile(ms, 90), percentile(ms, 99), *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <data folder> [companies] [rounds]\n", argv[0]);
    return 2;
  }
  const int companies = argc > 2 ? std::atoi(argv[2]) : 300;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 8;
  constexpr int kActionsPerRound = 50;
  constexpr int kTicksPerRound = 3;
  const std::string statsFile = std::string(argv[1]) + "/lock_stats.txt";
  std::remove(statsFile.c_str());
  setenv("QINTARA_LOAD_STATS", statsFile.c_str(), 1);

  ServerContext ctx;
  ctx.clock = std::make_unique<SystemClock>();
  ctx.random = std::make_unique<platform::SystemRandom>();
  initStorage(ctx, argv[1]);  // makes the data folder the figures are written into
  ctx.loadStats = LoadStats::fromEnvironment();
  if (!ctx.loadStats) {
    std::fprintf(stderr, "cannot write %s\n", statsFile.c_str());
    return 1;
  }
  {
    Game game = bigClassGame(companies, *ctx.clock);
    StateLock locked(ctx.state);
    locked.game() = std::move(game);
    refreshSeats(ctx.state);
    save(ctx);
  }
  const long builtKB = statusKB("VmRSS:");
  EventHub hub;

  std::map<std::string, std::vector<double>> figures;
  int actionsOk = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int t = 0; t < kTicksPerRound; ++t) {
      {
        StateLock locked(ctx.state);
        markChanged(ctx.state);
      }
      broadcastTick(ctx, hub);
    }
    {
      // The copy a tick builds its views from, still held while students act.
      GameSnapshot tickCopy;
      {
        StateLock locked(ctx.state);
        tickCopy = locked.snapshot();
      }
      for (int a = 0; a < kActionsPerRound; ++a) {
        const int company = (round * kActionsPerRound + a) % companies;
        ActionRequest request;
        request.token = strf("bench-%d-CFO", company);
        request.action = "borrow_short";
        request.n = 1;
        StateLock locked(ctx.state);
        const auto start = Steady::now();
        ActionResult result = runStudentAction(locked.game(), *ctx.state.seats, request, *ctx.clock);
        if (result.changed) markChanged(ctx.state);
        figures["action"].push_back(msSince(start));
        actionsOk += result.outcome.ok;
      }
    }
    {
      StateLock locked(ctx.state);
      const auto start = Steady::now();
      PendingSave pending = prepareSave(ctx);
      figures["save copy"].push_back(msSince(start));
    }
    for (const char* name : {"broadcast", "start_market", "settle_market", "next_period"}) {
      TeacherCommand command;
      command.cmd = name;
      command.force = true;
      command.text = "本期注意现金流";
      if (!runTeacherCommand(ctx, command).ok) std::fprintf(stderr, "%s refused\n", name);
    }
  }
  ctx.loadStats.reset();

  std::ifstream stats(statsFile);
  std::string line;
  while (std::getline(stats, line)) {
    std::istringstream in(line);
    std::string kind, name;
    double ms = 0;
    in >> kind;
    if (kind == "tick") {
      in >> ms;
      figures["tick"].push_back(ms);
    } else if (kind == "cmd") {
      in >> name >> ms;
      figures[name].push_back(ms);
    }
  }
  std::printf("state lock held, ms (%d companies, %d rounds, %d of %zu actions accepted)\n", companies, rounds,
              actionsOk, figures["action"].size());
  for (const auto& [kind, ms] : figures) report(kind, ms);
  std::printf("resident memory: %ld MB after building the class, peak %ld MB\n", builtKB / 1024,
              statusKB("VmHWM:") / 1024);
  return 0;
}
