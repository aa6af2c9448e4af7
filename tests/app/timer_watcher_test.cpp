// The countdown watcher of the running server: a draft turn that times out,
// a teacher countdown that ends, and the change it announces.
#include "app/timer_watcher.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/draft.h"
#include "engine/engine_fixture.h"
#include "support/unshared_state.h"

namespace qintara {
namespace {

// The watcher acting on a shared context, as the server runs it.
struct WatcherFixture {
  // The context the watcher reads and changes, the same kind of state the server shares.
  ServerContext ctx;
  ManualClock* clock = nullptr;
  EngineFixture f;

  WatcherFixture() {
    // The watcher's clock starts at the fixture clock's time, so countdowns set with the fixture
    // clock line up with it.
    auto owned = std::make_unique<ManualClock>(f.clock.unixNanos());
    // Keep a raw pointer before ownership moves into the context, so tests can still advance this
    // clock.
    clock = owned.get();
    ctx.clock = std::move(owned);
  }
  Game& game() { return UnsharedState::game(ctx.state); }
  // Copies the prepared game into the shared state; later edits to the fixture game do not reach
  // the watcher.
  void install() { game() = f.game; }
  int64_t tick() {
    const int64_t before = game().version;
    timerWatcherTick(ctx);
    // One pass of the watcher; the version rise tells how many changes it made.
    return game().version - before;
  }
};

TEST(TimerWatcher, ADraftTurnTimesOutAndTheNextCountdownStarts) {
  WatcherFixture w;
  w.f.game.year = 1;
  w.f.add("甲");
  w.f.add("乙");
  startMarketPhase(w.f.game, w.f.clock);
  w.install();
  const int64_t end = w.game().timerEndAt;

  w.clock->advanceSeconds(59);
  EXPECT_EQ(w.tick(), 0);
  EXPECT_FALSE(UnsharedState::broadcastPending(w.ctx.state));
  EXPECT_EQ(w.game().draftIdx, 0);

  // While paused, a countdown that has run out is left alone.
  w.game().paused = true;
  w.clock->advanceSeconds(5);
  EXPECT_EQ(w.tick(), 0);
  EXPECT_EQ(w.game().draftIdx, 0);
  w.game().paused = false;

  // The clock now stands 64 seconds after the start, so the new end lies as far past now as the
  // first did past the start.
  EXPECT_EQ(w.tick(), 1);
  EXPECT_TRUE(UnsharedState::broadcastPending(w.ctx.state));
  EXPECT_EQ(w.game().draftIdx, 1);
  EXPECT_EQ(w.game().marketLog.back(), "[超时跳过] 甲 挑单超时，系统自动跳过");
  EXPECT_EQ(w.game().timerLabel, "挑单倒计时");
  EXPECT_EQ(w.game().timerEndAt, end + 64);

  // The second turn times out and the draft ends, so bidding has no countdown and a further tick
  // changes nothing.
  w.clock->advanceSeconds(60);
  EXPECT_EQ(w.tick(), 1);
  EXPECT_EQ(w.game().marketPhase, MarketPhase::kBidding);
  EXPECT_EQ(w.game().timerEndAt, 0);
  EXPECT_EQ(w.tick(), 0);
}

TEST(TimerWatcher, ATeacherCountdownIsClearedWhenItRunsOut) {
  WatcherFixture w;
  w.f.add("甲");
  w.f.game.marketPhase = MarketPhase::kBidding;
  w.f.game.timerLabel = "课堂讨论";
  w.f.game.timerEndAt = w.f.clock.unixSeconds() + 30;
  w.install();

  w.clock->advanceSeconds(29);
  EXPECT_EQ(w.tick(), 0);
  w.clock->advanceSeconds(1);
  // The countdown ends once the clock reaches its end time, and the phase stays unchanged.
  EXPECT_EQ(w.tick(), 1);
  EXPECT_EQ(w.game().timerLabel, "");
  EXPECT_EQ(w.game().timerEndAt, 0);
  EXPECT_EQ(w.game().marketPhase, MarketPhase::kBidding);
}

TEST(TimerWatcher, AnUnknownCompanyInTheOrderIsSkippedByName) {
  WatcherFixture w;
  w.f.game.marketPhase = MarketPhase::kDraft;
  // Id 42 names no company here, and it is the only turn, so its timeout also ends the draft.
  w.f.game.draftOrder = {42};
  w.f.game.timerLabel = "挑单倒计时";
  w.f.game.timerEndAt = w.f.clock.unixSeconds();
  w.install();
  EXPECT_EQ(w.tick(), 1);
  EXPECT_EQ(w.game().marketLog.front(), "[超时跳过] 未知企业 挑单超时，系统自动跳过");
  EXPECT_EQ(w.game().marketPhase, MarketPhase::kBidding);
}

}  // namespace
}  // namespace qintara
