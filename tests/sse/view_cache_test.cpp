// What the broadcaster keeps from tick to tick: student keys encoded again
// only for the companies whose view changed, encoded alike on one thread or
// on the pool; the students' board published at most once a second with the
// patch of its changed rows; and which streams get that patch.
#include <gtest/gtest.h>

#include <random>

#include "engine/score.h"
#include "sse/class_fixture.h"
#include "sse/encode_pool.h"
#include "sse/student_view.h"
#include "sse/written_keys.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

using namespace std::chrono_literals;

// A class of companies with figures, members online and logs drawn from the seed.
Game randomClass(std::mt19937& random, size_t companies) {
  Game game = classGame();
  for (size_t i = 0; i < companies; ++i) {
    Company& c = addCompany(game, "公司" + std::to_string(i), i % 3 ? "solo" : "trio",
                            i % 3 ? std::vector<std::string>{"CEO"} : std::vector<std::string>{"CEO", "CFO", "CMO"});
    c.cash = static_cast<int32_t>(random() % 900);
    c.stage = static_cast<int32_t>(random() % 5);
    c.adSpend = static_cast<int32_t>(random() % 40);
    c.ops = static_cast<int32_t>(random() % 100);
    for (int line = 0; line < static_cast<int>(random() % 30); ++line) c.log.push_back("第" + std::to_string(line) + "条");
  }
  return game;
}

// One random change: a company's cash, stage or log, or the class's rules.
void changeSomething(std::mt19937& random, Game& game) {
  Company& c = game.companies[random() % game.companies.size()];
  switch (random() % 4) {
    case 0: c.cash += 1; break;
    case 1: c.stage = (c.stage + 1) % 5; break;
    case 2: c.log.push_back("又一条"); break;
    default: game.rules.maxPrice[Product::kP1] += 1; break;
  }
}

OnlineCounts someOnline(const Game& game) {
  OnlineCounts online;
  for (size_t i = 0; i < game.companies.size(); i += 2)
    for (const auto& [role, member] : game.companies[i].members) online[member.token] = 1;
  return online;
}

std::vector<std::string> everyToken(const Game& game) {
  std::vector<std::string> tokens{"", "nobody"};
  for (const Company& c : game.companies)
    for (const auto& [role, member] : c.members) tokens.push_back(member.token);
  return tokens;
}

// One tick's student documents of `game` for these tokens, gathered on this
// pool and encoded with this cache and pool.
std::shared_ptr<const StudentViews> encodeTick(const Game& game, StudentViewCache& cache, EncodePool& pool,
                                               const std::vector<std::string>& tokens) {
  const EquityRange range = equityRange(game);
  const OnlineCounts online = someOnline(game);  // the documents keep a reference to it
  StudentDocuments documents(game, SeatTable::of(game), online,
                             keyJSON("board", buildBoard(game, range.highest, range.lowest)), range);
  for (const std::string& token : tokens) documents.request(token);
  documents.gather(pool);
  return documents.encode(cache, pool);
}

std::shared_ptr<const StudentViews> encodeTick(const Game& game, StudentViewCache& cache, EncodePool& pool) {
  return encodeTick(game, cache, pool, everyToken(game));
}

// Some of the tokens, drawn from the seed: the streams of a tick need not
// cover every company.
std::vector<std::string> someTokens(std::mt19937& random, const std::vector<std::string>& tokens) {
  std::vector<std::string> some;
  for (const std::string& token : tokens)
    if (random() % 3 == 0) some.push_back(token);
  return some;
}

std::string coveredText(const StudentViews& views, const std::string& token) {
  const auto view = views.coveredView(token);
  return view ? view->joined() : "(not covered)";
}

// Over a run of random changes, the documents gathered and encoded on the
// pool with a cache equal, byte for byte, those made on one thread from
// scratch; on every other tick only some streams are open, and the same
// tokens are covered both ways.
TEST(StudentViewCache, PooledAndCachedEqualSerialFromScratch) {
  EncodePool pool(3);
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    Game game = randomClass(random, 40);
    StudentViewCache kept;
    for (int tick = 0; tick < 12; ++tick) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " tick " + std::to_string(tick));
      const std::vector<std::string> tokens = tick % 2 ? someTokens(random, everyToken(game)) : everyToken(game);
      StudentViewCache fresh;
      EncodePool serial(0);
      auto pooled = encodeTick(game, kept, pool, tokens);
      auto scratch = encodeTick(game, fresh, serial, tokens);
      for (const std::string& token : everyToken(game)) {
        ASSERT_EQ(pooled->view(token).joined(), scratch->view(token).joined()) << token;
        ASSERT_EQ(coveredText(*pooled, token), coveredText(*scratch, token)) << token;
      }
      for (int n = 0; n < 3; ++n) changeSomething(random, game);
    }
  }
}

// The "me" key of a company whose view did not change is the same key as at
// the last tick (its compressed form kept); a changed company's, and after a
// change of rules every company's, is new.
TEST(StudentViewCache, EncodesAgainOnlyWhatChanged) {
  std::mt19937 random(7);
  Game game = randomClass(random, 6);
  StudentViewCache cache;
  EncodePool pool(2);
  auto meOf = [](const std::shared_ptr<const StudentViews>& views, const std::string& token) {
    const ViewText view = views->view(token);
    for (const KeyTextRef& key : view.keys())
      if (key->key() == "me") return key;
    return KeyTextRef();
  };
  auto first = encodeTick(game, cache, pool);
  game.companies[1].log.push_back("新的一条");
  auto second = encodeTick(game, cache, pool);
  EXPECT_EQ(meOf(first, "公司0-CEO"), meOf(second, "公司0-CEO"));
  EXPECT_EQ(meOf(first, "公司2-CEO"), meOf(second, "公司2-CEO"));
  EXPECT_NE(meOf(first, "公司1-CEO"), meOf(second, "公司1-CEO"));
  EXPECT_EQ(Json::parse(meOf(second, "公司1-CEO")->text().substr(5))["log"].back(), "新的一条");
  // The changed company's key carries the patch of its changed fields from
  // the key before, and from no other.
  const KeyTextRef patch = meOf(second, "公司1-CEO")->patchFrom(meOf(first, "公司1-CEO")->hash());
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->key(), kCompanyPatchKey);
  const Json fields = Json::parse(patch->text().substr(kCompanyPatchKey.size() + 3));
  EXPECT_EQ(keysOf(fields), std::vector<std::string>{"log"});
  EXPECT_EQ(meOf(second, "公司1-CEO")->patchFrom(meOf(first, "公司0-CEO")->hash()), nullptr);

  // A field that appears (a team's invitation code while a seat is empty)
  // makes no patch: the page gets the whole company, its fields in order.
  game.companies[3].members.erase(Role::kCMO);
  game.companies[3].inviteCode = "1234";

  auto beforeRules = encodeTick(game, cache, pool);
  ASSERT_EQ(Json::parse(meOf(beforeRules, "公司3-CEO")->text().substr(5))["inviteCode"], "1234");
  EXPECT_EQ(meOf(beforeRules, "公司3-CEO")->patchFrom(meOf(second, "公司3-CEO")->hash()), nullptr);
  second = beforeRules;

  game.rules.maxPrice[Product::kP1] += 1;
  auto third = encodeTick(game, cache, pool);
  for (const char* token : {"公司0-CEO", "公司1-CEO", "公司2-CEO"}) EXPECT_NE(meOf(second, token), meOf(third, token));
}

TEST(EncodePool, RunsEveryTaskOnceAndReturnsWhenAllFinished) {
  for (size_t helpers : {0u, 1u, 4u}) {
    EncodePool pool(helpers);
    for (size_t count : {0u, 1u, 2u, 1000u}) {
      std::vector<int> runs(count, 0);
      pool.forEach(count, [&](size_t i) { runs[i] += 1; });
      EXPECT_EQ(runs, std::vector<int>(count, 1)) << helpers << " helpers, " << count << " tasks";
    }
  }
}

BoardItem row(int32_t id, int32_t equity, int32_t stage = 1) {
  BoardItem item;
  item.id = id;
  item.name = "公司" + std::to_string(id);
  item.equity = equity;
  item.stage = stage;
  return item;
}

Json patchOf(const KeyTextRef& key, const KeyTextRef& from) {
  KeyTextRef patch = key->patchFrom(from->hash());
  return patch ? Json::parse(patch->text().substr(kBoardPatchKey.size() + 3)) : Json();
}

TEST(StudentBoard, PublishesAtMostOnceASecondWithTheChangedRows) {
  StudentBoard board;
  const auto t0 = StudentBoard::Clock::time_point{} + 100s;
  const std::vector<BoardItem> v1 = {row(1, 500), row(2, 400), row(3, 300)};
  const KeyTextRef first = board.publish(v1, t0);
  EXPECT_EQ(board.version(), 1u);
  EXPECT_EQ(first->text(), "\"board\":" + toJSONText(Json(v1)));
  EXPECT_FALSE(board.due(t0 + 5s));

  // A change within the second is held back, and due once the second is over.
  const std::vector<BoardItem> v2 = {row(1, 500), row(2, 400, 2), row(3, 300)};
  EXPECT_EQ(board.publish(v2, t0 + 400ms), first);
  EXPECT_FALSE(board.due(t0 + 900ms));
  EXPECT_TRUE(board.due(t0 + 1s));
  const KeyTextRef second = board.publish(v2, t0 + 1s);
  EXPECT_EQ(board.version(), 2u);
  EXPECT_FALSE(board.due(t0 + 3s));
  // A changed row as its id and the fields that changed.
  EXPECT_EQ(patchOf(second, first), Json::parse(R"({"from":1,"to":2,"rows":[{"id":2,"stage":2}]})"));

  // A new company (its whole row) and a new order: the order comes with the rows.
  const std::vector<BoardItem> v3 = {row(3, 600), row(1, 500), row(2, 400, 2), row(4, 100)};
  const KeyTextRef third = board.publish(v3, t0 + 2500ms);
  Json patch = patchOf(third, second);
  EXPECT_EQ(patch["rows"], Json::parse(R"([{"id":3,"equity":600},)" + toJSONText(Json(v3[3])) + "]"));
  EXPECT_EQ(patch["order"], Json::parse("[3,1,2,4]"));
  // Only from the version just before: a board two versions old gets none.
  EXPECT_EQ(third->patchFrom(first->hash()), nullptr);

  // A change undone within the second leaves nothing held back.
  EXPECT_EQ(board.publish(v2, t0 + 2800ms), third);
  EXPECT_TRUE(board.due(t0 + 3500ms));
  EXPECT_EQ(board.publish(v3, t0 + 2900ms), third);
  EXPECT_FALSE(board.due(t0 + 3500ms));
  EXPECT_EQ(board.version(), 3u);
}

// Publications are spaced by what their patch costs all student streams:
// a few streams keep the second, many wait longer, never past the longest.
TEST(StudentBoard, SpacesPublicationsByWhatThePatchCostsTheStreams) {
  std::vector<BoardItem> rows;
  for (int32_t id = 1; id <= 500; ++id) rows.push_back(row(id, 1000 + id * 7919 % 1000));
  for (const auto& [streams, wait] : std::vector<std::pair<size_t, StudentBoard::Clock::duration>>{
           {10, 1s}, {100000, StudentBoard::kLongestInterval}}) {
    SCOPED_TRACE(streams);
    StudentBoard board;
    const auto t0 = StudentBoard::Clock::time_point{} + 100s;
    board.publish(rows, t0);
    board.pace(streams);  // the first publication has no patch to pace
    for (BoardItem& r : rows) r.equity += 13;
    board.publish(rows, t0 + 1s);
    board.pace(streams);
    for (BoardItem& r : rows) r.equity += 13;
    board.publish(rows, t0 + 1s + wait - 1ms);
    EXPECT_EQ(board.version(), 2u);
    EXPECT_FALSE(board.due(t0 + 1s + wait - 1ms));
    EXPECT_TRUE(board.due(t0 + 1s + wait));
    board.publish(rows, t0 + 1s + wait);
    EXPECT_EQ(board.version(), 3u);
  }
}

// A stream gets a board patch only when it wrote the board the patch starts
// from; one that missed a version, or never wrote a board, gets it whole.
TEST(StudentBoard, AStreamThatMissedAVersionGetsTheWholeBoard) {
  StudentBoard board;
  const auto t0 = StudentBoard::Clock::time_point{} + 100s;
  auto viewWith = [](const KeyTextRef& boardKey) {
    return ViewText(std::vector<KeyTextRef>{keyText("version", "1"), boardKey});
  };
  const KeyTextRef v1 = board.publish({row(1, 500), row(2, 400)}, t0);
  const KeyTextRef v2 = board.publish({row(1, 500), row(2, 450)}, t0 + 1s);
  const KeyTextRef v3 = board.publish({row(1, 500), row(2, 470)}, t0 + 2s);

  WrittenKeys kept, missed;
  kept.next(viewWith(v1));
  missed.next(viewWith(v1));
  StreamMessage patch = kept.next(viewWith(v2));
  ASSERT_EQ(patch.keys.size(), 1u);
  EXPECT_EQ(patch.keys[0]->key(), kBoardPatchKey);
  EXPECT_EQ(kept.next(viewWith(v3)).keys[0]->key(), kBoardPatchKey);

  StreamMessage whole = missed.next(viewWith(v3));  // skipped v2
  ASSERT_EQ(whole.keys.size(), 1u);
  EXPECT_EQ(whole.keys[0], v3);
  EXPECT_TRUE(kept.next(viewWith(v3)).empty());
}

}  // namespace
}  // namespace qintara::testing
