// A company's own time in the contract draft: more seconds per turn, a hold
// on its turn's countdown, and how both meet the turn pointer, the AI turns,
// the watcher and the class pause.
#include "engine/draft_clock.h"

#include <gtest/gtest.h>

#include "engine/countdown.h"
#include "engine/draft.h"
#include "engine/engine_fixture.h"
#include "game/records_json.h"

namespace qintara {
namespace {

// A class in its first period whose market opens with the companies in the
// order they were added (advertising 30, 20, 10 ...), draft turns of 60 s.
struct DraftWorld {
  // Owns the game and clock that every helper below acts on.
  EngineFixture f;
  std::vector<int32_t> ids;

  explicit DraftWorld(std::initializer_list<bool> ai) {
    f.game.year = 1;
    f.game.half = 1;
    f.game.rules.draftTimeoutSec = 60;
    // Spends fall by 10 from ten times the count, so three companies get 30, 20, 10 and the draft
    // order equals the order they were added.
    int32_t ad = 10 * static_cast<int32_t>(ai.size());
    for (bool isAi : ai) {
      ids.push_back(f.add("企业" + std::to_string(ids.size() + 1), isAi));
      f.co(ids.back()).adSpend = ad;
      ad -= 10;
    }
  }
  Game& g() { return f.game; }
  int64_t now() const { return f.clock.unixSeconds(); }
  void open() { startMarketPhase(f.game, f.clock); }
  void pass() { advanceDraftTurn(f.game, f.clock); }
  void wait(int64_t seconds) { f.clock.advanceSeconds(seconds); }
  // Returns whether the running countdown had run out and was acted on; the tests then read the
  // turn pointer.
  bool expire() { return expireCountdown(f.game, f.clock); }
};

TEST(DraftClock, SecondsPerTurnFollowTheArrangement) {
  struct Case {
    int32_t classSeconds, factor, extra;
    int64_t expected;
  } cases[] = {
      {60, 1, 0, 60},    {60, 2, 0, 120},  {60, 3, 30, 210},
      {60, 0, 0, 60},    // a factor missing from a file reads as 1
      {60, 9, 9999, 780},  // held to x3 and 600 s
      {0, 2, 30, 0},     // no draft countdown in the class, none for anyone
  };
  // Turn length is class seconds times the factor plus the extra: 60x3+30 gives 210, while 9 and
  // 9999 are cut to 3 and 600, giving 180+600=780.
  for (const Case& c : cases) {
    EngineFixture f;
    f.game.rules.draftTimeoutSec = c.classSeconds;
    const int32_t id = f.add("甲");
    f.game.draftTimes.push_back(DraftTime{id, c.factor, c.extra});
    EXPECT_EQ(draftTurnSeconds(f.game, id), c.expected) << c.classSeconds << " x" << c.factor << " +" << c.extra;
    // id + 1 was never given an arrangement, so it must fall back to the class seconds.
    EXPECT_EQ(draftTurnSeconds(f.game, id + 1), c.classSeconds) << "a company without an arrangement";
  }
}

TEST(DraftClock, ACompanyGivenDoubleTimeKeepsItsTurnTwiceAsLongOthersUnchanged) {
  DraftWorld w({false, false, false});
  setDraftTime(w.g(), w.ids[0], 2, 0, w.f.clock);
  w.open();
  ASSERT_EQ(currentPicker(w.g()), w.ids[0]);
  // Double time: 60 s times 2.
  EXPECT_EQ(w.g().timerEndAt, w.now() + 120);

  w.wait(119);
  EXPECT_FALSE(w.expire()) << "a normal turn would have run out long ago";
  w.wait(1);
  ASSERT_TRUE(w.expire());
  EXPECT_EQ(currentPicker(w.g()), w.ids[1]);
  EXPECT_EQ(w.g().timerEndAt, w.now() + 60) << "the next company keeps the class's time";
  w.pass();
  // After a pass, the third company also gets the plain 60 s.
  EXPECT_EQ(w.g().timerEndAt, w.now() + 60);
}

TEST(DraftClock, TimeGivenDuringTheTurnMovesItsDeadline) {
  DraftWorld w({false, false});
  w.open();
  const int64_t end = w.g().timerEndAt;
  w.wait(10);
  setDraftTime(w.g(), w.ids[0], 1, 30, w.f.clock);
  // The deadline moves by the change in turn length, 60 to 90 s counted from the turn's start, not
  // from the moment of the change.
  EXPECT_EQ(w.g().timerEndAt, end + 30);
  setDraftTime(w.g(), w.ids[0], 2, 30, w.f.clock);
  // 2x60+30 = 150 s from the start, 90 past the original end.
  EXPECT_EQ(w.g().timerEndAt, end + 90);
  setDraftTime(w.g(), w.ids[1], 3, 0, w.f.clock);
  EXPECT_EQ(w.g().timerEndAt, end + 90) << "another company's time leaves the running turn alone";

  w.wait(85);
  setDraftTime(w.g(), w.ids[0], 1, 0, w.f.clock);
  // 95 s have passed, beyond the restored 60, so the deadline is clamped to one second ahead
  // instead of lying in the past.
  EXPECT_EQ(w.g().timerEndAt, w.now() + 1) << "taken back, the turn keeps one second";
  EXPECT_EQ(findDraftTime(w.g(), w.ids[0]), nullptr) << "the default needs no arrangement";
}

TEST(DraftClock, AHeldTurnNeverRunsOutAndResumesWithTheTimeItHad) {
  DraftWorld w({false, false});
  w.open();
  w.wait(20);
  holdDraftClock(w.g(), w.ids[0], true, w.f.clock);
  EXPECT_EQ(w.g().timerEndAt, 0);
  EXPECT_EQ(w.g().timerLabel, kDraftTimerLabel);
  // 60 s minus the 20 elapsed leaves 40 kept by the hold.
  EXPECT_EQ(heldDraftSeconds(w.g()), 40);

  w.wait(3600);
  EXPECT_FALSE(w.expire());
  EXPECT_EQ(currentPicker(w.g()), w.ids[0]);

  // The class pause freezes nothing more; a resume during it waits for the class.
  w.g().paused = true;
  holdDraftClock(w.g(), w.ids[0], false, w.f.clock);
  EXPECT_EQ(w.g().timerEndAt, 0);
  // Released while the class is paused, the 40 s move into the pause's remaining time instead of a
  // deadline.
  EXPECT_EQ(w.g().timerPausedRem, 40);
  holdDraftClock(w.g(), w.ids[0], true, w.f.clock);
  // Held again, they move back into the hold, so no seconds are lost between the two.
  EXPECT_EQ(w.g().timerPausedRem, 0);
  EXPECT_EQ(heldDraftSeconds(w.g()), 40);
  w.g().paused = false;

  holdDraftClock(w.g(), w.ids[0], false, w.f.clock);
  // Released after the pause, the same 40 s restart from now.
  EXPECT_EQ(w.g().timerEndAt, w.now() + 40);
  EXPECT_EQ(heldDraftSeconds(w.g()), 0);
  w.wait(40);
  EXPECT_TRUE(w.expire());
  EXPECT_EQ(currentPicker(w.g()), w.ids[1]);
}

TEST(DraftClock, AHoldOnACompanyStillToComeHoldsItsWholeTurnAndEndsWithIt) {
  DraftWorld w({false, false, false});
  setDraftTime(w.g(), w.ids[1], 1, 30, w.f.clock);
  w.open();
  holdDraftClock(w.g(), w.ids[1], true, w.f.clock);
  EXPECT_EQ(w.g().timerEndAt, w.now() + 60) << "the company on turn keeps its countdown";

  w.pass();
  EXPECT_EQ(w.g().timerEndAt, 0);
  // Its whole 90 s (60 plus 30 extra) are held from the moment its turn begins.
  EXPECT_EQ(heldDraftSeconds(w.g()), 90);
  w.wait(600);
  EXPECT_FALSE(w.expire());

  // Passing ends the held turn and the next company starts on the class's 60 s.
  w.pass();
  EXPECT_EQ(w.g().timerEndAt, w.now() + 60);
  ASSERT_NE(findDraftTime(w.g(), w.ids[1]), nullptr) << "the extra time stays";
  EXPECT_FALSE(findDraftTime(w.g(), w.ids[1])->held) << "the hold ended with the turn";
}

TEST(DraftClock, AHumanAfterAITurnsGetsItsOwnSeconds) {
  DraftWorld w({true, true, false});
  setDraftTime(w.g(), w.ids[2], 2, 0, w.f.clock);
  w.open();
  // Both AI turns were played at opening, so the human's double time of 120 s starts then.
  EXPECT_EQ(currentPicker(w.g()), w.ids[2]);
  EXPECT_EQ(w.g().timerEndAt, w.now() + 120);
}

TEST(DraftClock, AMarketOpeningEndsTheHoldsButKeepsTheExtraTime) {
  DraftWorld w({false, false});
  setDraftTime(w.g(), w.ids[0], 2, 0, w.f.clock);
  holdDraftClock(w.g(), w.ids[1], true, w.f.clock);
  w.g().marketPhase = MarketPhase::kIdle;
  w.open();
  // Opening from idle clears every hold; the entry that carried only a hold disappears, while
  // ids[0]'s factor 2 remains, unheld.
  EXPECT_EQ(w.g().draftTimes, (std::vector<DraftTime>{DraftTime{w.ids[0], 2, 0, false, 0}}));
  EXPECT_EQ(w.g().timerEndAt, w.now() + 120);
}

TEST(DraftClock, ArrangementsAreKeptInTheClassFile) {
  DraftWorld w({false, false});
  w.open();
  setDraftTime(w.g(), w.ids[0], 2, 30, w.f.clock);
  holdDraftClock(w.g(), w.ids[0], true, w.f.clock);
  auto back = decodeRecordText<Game>(toIndentedJSONText(w.g()));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->draftTimes, w.g().draftTimes);
  // Held at once, the whole 2x60+30 = 150 s survive the round trip through the class file.
  EXPECT_EQ(heldDraftSeconds(*back), 150);
  // Encoding the decoded game again gives identical text, so decoding neither drops nor adds a
  // field.
  EXPECT_EQ(toIndentedJSONText(*back), toIndentedJSONText(w.g()));
}

}  // namespace
}  // namespace qintara
