#include "engine/snapshots.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "game/journal.h"
#include "game/records_json.h"
#include "game/retired.h"

namespace qintara {
namespace {

TEST(Snapshots, RestoreKeepsSeatsInviteCodeAndSnapshotsAndAddsOneRollbackLine) {
  EngineFixture f;
  f.game.year = 1;
  f.game.half = 1;
  Company& c = f.co(f.add("甲公司"));
  c.mode = CompanyMode::kTrio;
  c.inviteCode = "4321";
  c.stage = 2;
  addLog(c, f.game, "进入阶段2");
  saveSnapshot(c, 2);
  saveSnapshot(c, 1);

  // What happens after the snapshot: spending, a new member, a new code.
  c.cash -= 40;
  c.raw[Material::kR1].push_back({3, 2});
  addLog(c, f.game, "采购原料");
  c.members[Role::kCFO] = Member{Role::kCFO, "新成员", "", "hash", "tok", 0};
  c.inviteCode = "9999";
  c.lastOp = 12345;

  ASSERT_TRUE(restoreSnapshot(c, f.game, 2));
  EXPECT_EQ(c.cash, f.game.rules.initCash);
  EXPECT_TRUE(c.raw[Material::kR1].empty());
  EXPECT_EQ(c.members.count(Role::kCFO), 1u);
  EXPECT_EQ(c.members[Role::kCFO].token, "tok");
  EXPECT_EQ(c.inviteCode, "9999");
  EXPECT_EQ(c.snapshots.size(), 2u);
  EXPECT_EQ(c.lastOp, 0);
  ASSERT_EQ(c.log.size(), 2u);
  EXPECT_EQ(c.log[0], "[第1年] 进入阶段2");
  EXPECT_EQ(c.log[1], "[第1年] 老师已将本公司精准回档至「阶段2：产研购排产」初期");

  const std::string first = toJSONText(Json(c));
  ASSERT_TRUE(restoreSnapshot(c, f.game, 2));
  EXPECT_EQ(toJSONText(Json(c)), first);
}

TEST(Snapshots, MissingSnapshotLeavesTheCompanyUntouched) {
  EngineFixture f;
  Company& c = f.co(f.add("乙公司"));
  saveSnapshot(c, 2);
  c.cash = 77;
  const std::string before = toJSONText(Json(c));
  for (int stage : {1, 3, 4}) {
    EXPECT_FALSE(restoreSnapshot(c, f.game, stage)) << stage;
    EXPECT_EQ(toJSONText(Json(c)), before);
  }
}

TEST(Snapshots, ALaterSnapshotOfTheSameStageReplacesTheEarlierOne) {
  EngineFixture f;
  Company& c = f.co(f.add("丙公司"));
  saveSnapshot(c, 1);
  c.cash = 5;
  saveSnapshot(c, 1);
  c.cash = 9;
  ASSERT_TRUE(restoreSnapshot(c, f.game, 1));
  EXPECT_EQ(c.cash, 5);
  EXPECT_EQ(c.snapshots.size(), 1u);
}

// A copy of a company (a tick's, a save's) shares its snapshots; the live
// company's next snapshot leaves the copy's as they were, and what it
// replaces is freed only once the state lock is released (its guard collects
// what is retired, as RetiredPieces does here).
TEST(Snapshots, CopiesShareThemAndKeepThemWhileTheCompanyTakesNewOnes) {
  EngineFixture f;
  Company& c = f.co(f.add("丁公司"));
  c.cash = 10;
  saveSnapshot(c, 1);
  const Company copy = c;
  EXPECT_EQ(copy.snapshots.piece(), c.snapshots.piece());
  EXPECT_EQ(copy.snapshots.find(1), c.snapshots.find(1));

  std::weak_ptr<const void> replaced = c.snapshots.piece();
  c.cash = 20;
  {
    RetiredPieces underTheLock;
    saveSnapshot(c, 1);
    saveSnapshot(c, 2);
    EXPECT_FALSE(replaced.expired());
  }
  EXPECT_FALSE(replaced.expired()) << "the copy still holds it";
  EXPECT_EQ(copy.snapshots.size(), 1u);
  EXPECT_EQ(copy.snapshots.find(1)->cash, 10);
  EXPECT_EQ(c.snapshots.size(), 2u);
  EXPECT_EQ(c.snapshots.find(1)->cash, 20);

  std::weak_ptr<const void> dropped = c.snapshots.piece();
  {
    RetiredPieces underTheLock;
    dropSnapshots(c);
    EXPECT_TRUE(c.snapshots.empty());
    EXPECT_FALSE(dropped.expired());
  }
  EXPECT_TRUE(dropped.expired());
}

}  // namespace
}  // namespace qintara
