// A tick's copy of the game is read without the state lock while the live
// game goes on changing: every piece the copy shares with the live game (the
// journals, the stage snapshots) must stay as it was when the copy was taken.
// Under the thread sanitizer a shared piece written in place shows as a race
// as well.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/snapshots.h"
#include "game/journal.h"
#include "game/records_json.h"
#include "game/stages.h"
#include "server/server_state.h"
#include "sse/class_fixture.h"

namespace qintara::testing {
namespace {

// The game's text followed by every company's stage snapshots: all that a
// reader of a copy walks through.
std::string textWithSnapshots(const Game& game) {
  std::string text = toJSONText(game);
  for (const Company& c : game.companies)
    for (int stage = kStageFinancing; stage <= kStageReporting; ++stage)
      if (const CompanyRecord* snapshot = c.snapshots.find(stage))
        text += "\n" + std::to_string(c.id) + "/" + std::to_string(stage) + " " + companyFileText(*snapshot);
  return text;
}

// A stage going by in every company: a log line, the cash, the snapshot of
// the stage (replacing the one of the last period) and, as a period starts,
// the last period's snapshots dropped.
void playStage(Game& game, int round) {
  const int stage = kStageFinancing + round % kStageReporting;
  for (Company& c : game.companies) {
    if (stage == kStageFinancing) dropSnapshots(c);
    addLog(c, game, "第" + std::to_string(round) + "轮");
    c.cash += 1;
    c.stage = stage;
    saveSnapshot(c, stage);
  }
}

TEST(TickCopy, StaysAsTakenWhileTheLiveGameChanges) {
  constexpr int kCompanies = 12;
  constexpr int kRounds = 400;
  ServerState state;
  {
    Game game = classGame();
    game.year = 1;
    game.half = 1;
    for (int i = 0; i < kCompanies; ++i) addCompany(game, "公司" + std::to_string(i));
    StateLock locked(state);
    locked.game() = std::move(game);
    playStage(locked.game(), 0);
    markChanged(state);
  }

  std::atomic<bool> done{false};
  std::thread live([&state, &done] {
    for (int round = 1; round <= kRounds; ++round) {
      StateLock locked(state);
      playStage(locked.game(), round);
      markChanged(state);
    }
    done = true;
  });

  int copiesChecked = 0;
  int copiesOutlived = 0;  // copies read while the live game changed
  while (!done || copiesChecked == 0) {
    std::optional<Game> copy;
    std::string taken;
    int64_t version = 0;
    {
      StateLock locked(state);
      copy.emplace(locked.game());
      taken = textWithSnapshots(locked.game());
      version = locked.game().version;
    }
    EXPECT_EQ(textWithSnapshots(*copy), taken);
    {
      StateLock locked(state);
      copiesOutlived += locked.game().version != version;
    }
    ++copiesChecked;
  }
  live.join();
  EXPECT_GT(copiesOutlived, 0) << "no copy was read while the game changed";
}

}  // namespace
}  // namespace qintara::testing
