// The subscriber hub, the one-slot queues and the broadcaster's tick, without
// sockets: what each stream is handed, and when.
#include <gtest/gtest.h>

#include "sse/broadcaster.h"
#include "sse/class_fixture.h"
#include "sse/query.h"
#include "sse/subscribers.h"
#include "support/live_server.h"
#include "support/unshared_state.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

// Builds a one-key payload whose text is spliced in unquoted, so offering "v3" joins to {"v":v3}.
Payload text(const char* s) { return std::make_shared<const ViewText>(std::vector<KeyTextRef>{keyText("v", s)}); }

// Each offer replaces the queued payload and still calls the wake callback, so three offers wake
// three times but leave only the last view. take empties the slot and returns nullptr until the
// next offer.
TEST(Subscriber, QueueHoldsOnlyTheNewestView) {
  int wakes = 0;
  Subscriber s(StreamRole::student, "t", [&wakes] { ++wakes; });
  EXPECT_EQ(s.take(), nullptr);
  s.offer(text("v1"));
  s.offer(text("v2"));
  s.offer(text("v3"));
  EXPECT_EQ(wakes, 3);
  Payload got = s.take();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->joined(), "{\"v\":v3}");
  EXPECT_EQ(s.take(), nullptr);
}

// Online counts are kept per token, and a stream with an empty token is never counted. It is still
// a subscriber, though, which is why list() holds one entry after the others leave.
TEST(EventHub, OnlineCountsPerToken) {
  EventHub hub;
  auto a = std::make_shared<Subscriber>(StreamRole::student, "tok");
  auto b = std::make_shared<Subscriber>(StreamRole::student, "tok");
  auto anonymous = std::make_shared<Subscriber>(StreamRole::student, "");
  hub.join(a);
  hub.join(b);
  hub.join(anonymous);
  EXPECT_EQ(hub.snapshotOnline(), (OnlineCounts{{"tok", 2}}));
  hub.leave(a);
  hub.leave(a);  // leaving twice lowers the count once
  EXPECT_EQ(hub.snapshotOnline(), (OnlineCounts{{"tok", 1}}));
  hub.leave(b);
  EXPECT_TRUE(hub.snapshotOnline().empty());
  EXPECT_EQ(hub.list().subscribers.size(), 1u);
}

// The display is kept on while this is above 0.
TEST(EventHub, CountsTheScreenPagesConnected) {
  EventHub hub;
  auto first = std::make_shared<Subscriber>(StreamRole::screen, "");
  auto second = std::make_shared<Subscriber>(StreamRole::screen, "");
  auto teacher = std::make_shared<Subscriber>(StreamRole::teacher, "");
  for (const auto& s : {first, second, teacher}) hub.join(s);
  // Only screen-role streams count; the teacher stream joining and leaving leaves the number
  // unchanged.
  EXPECT_EQ(hub.screenStreams(), 2);
  hub.leave(first);
  hub.leave(first);  // leaving twice counts once
  hub.leave(teacher);
  EXPECT_EQ(hub.screenStreams(), 1);
  hub.leave(second);
  EXPECT_EQ(hub.screenStreams(), 0);
}

class BroadcastTick : public ::testing::Test {
 protected:
  // Each of the two companies has its CEO seated with the token "<name>-CEO". refreshSeats runs
  // while the lock is held, and the lock is released when the constructor ends.
  BroadcastTick() {
    ctx.dataDir = dir.path();
    ctx.teacherToken = "feedfacefeedfacefeedfacefeedface";
    StateLock locked(ctx.state);
    locked.game() = classGame();
    addCompany(locked.game(), "甲");
    addCompany(locked.game(), "乙");
    refreshSeats(ctx.state);
  }
  // A change of the game, as a handler announces it.
  void change() {
    StateLock locked(ctx.state);
    // markChanged is called while StateLock is held, as a handler would do.
    markChanged(ctx.state);
  }
  std::shared_ptr<Subscriber> join(StreamRole role, const std::string& token) {
    auto s = std::make_shared<Subscriber>(role, token);
    hub.join(s);
    return s;
  }
  // A null payload becomes an empty Json, so the tests can index the result without dereferencing
  // a null pointer.
  static Json doc(const Payload& p) { return p ? Json::parse(p->joined()) : Json(); }

  TempDir dir;
  ServerContext ctx;
  EventHub hub;
};

// A join alone makes the next tick send a view; a tick with no change sends nothing. The last
// check shows that a tick clears the pending flag even when no stream is left to receive the view.
TEST_F(BroadcastTick, AStreamJoiningIsAChangeAndNothingElseWithoutOne) {
  auto s = join(StreamRole::student, "甲-CEO");
  broadcastTick(ctx, hub);
  EXPECT_NE(s->take(), nullptr);  // its joining changed the online state
  broadcastTick(ctx, hub);
  EXPECT_EQ(s->take(), nullptr);
  hub.leave(s);
  broadcastTick(ctx, hub);  // its leaving, with no stream left to tell
  change();
  broadcastTick(ctx, hub);
  EXPECT_FALSE(UnsharedState::broadcastPending(ctx.state));
}

TEST_F(BroadcastTick, EachStreamGetsTheViewOfItsRoleBuiltOncePerTick) {
  auto teacher1 = join(StreamRole::teacher, "");
  auto teacher2 = join(StreamRole::teacher, "");
  auto screen = join(StreamRole::screen, "");
  auto ceo = join(StreamRole::student, "甲-CEO");
  auto other = join(StreamRole::student, "乙-CEO");
  change();
  broadcastTick(ctx, hub);
  EXPECT_FALSE(UnsharedState::broadcastPending(ctx.state));

  Payload t1 = teacher1->take();
  Payload t2 = teacher2->take();
  // Pointer equality shows that each role's view is built once per tick and shared by every stream
  // of that role, while each student stream gets its own company as "me".
  EXPECT_EQ(t1, t2);  // one document shared by every teacher stream
  EXPECT_EQ(doc(t1)["csrf"], ctx.teacherToken);
  EXPECT_EQ(doc(t1)["companies"][0]["members"][0]["online"], true);
  EXPECT_TRUE(doc(screen->take()).contains("draftNames"));
  Json mine = doc(ceo->take());
  EXPECT_EQ(mine["me"]["name"], "甲");
  EXPECT_EQ(mine["version"], UnsharedState::game(ctx.state).version);
  EXPECT_EQ(doc(other->take())["me"]["name"], "乙");
}

// The stream never takes during three ticks of two changes each. Afterwards it holds exactly one
// view, and that view carries the game's current version.
TEST_F(BroadcastTick, ChangesWithinOneTickReachAStreamAsOneViewAndAStalledStreamKeepsTheNewest) {
  auto stalled = join(StreamRole::student, "甲-CEO");
  for (int tick = 0; tick < 3; ++tick) {
    change();
    change();
    broadcastTick(ctx, hub);
  }
  Json newest = doc(stalled->take());
  EXPECT_EQ(newest["version"], UnsharedState::game(ctx.state).version);
  EXPECT_EQ(stalled->take(), nullptr);
}

TEST(QueryValue, FirstValueDecoded) {
  struct Case {
    const char* query;
    const char* key;
    const char* value;
  };
  // In order: the first occurrence wins, "%2B" and "+" decode to "+" and a space, a missing key or
  // a key without "=" gives an empty string, a malformed escape is returned as written, and the
  // key is matched after its own decoding.
  const Case cases[] = {{"role=teacher&token=ab", "token", "ab"},
                        {"token=a%2Bb+c&token=second", "token", "a+b c"},
                        {"role=screen", "token", ""},
                        {"token", "token", ""},
                        {"token=%zz%4", "token", "%zz%4"},
                        {"to%6Ben=%E7%94%B2", "token", "甲"}};
  for (const Case& k : cases) EXPECT_EQ(queryValue(k.query, k.key), k.value) << k.query;
}

}  // namespace
}  // namespace qintara::testing
