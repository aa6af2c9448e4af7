// Class files and payloads keep their exact bytes. The stored files beside this
// test were written by an earlier build from two scripted classes (the simple
// rules over three periods; the classic rules over a whole year and into the
// next): each one reads back and writes out byte for byte, and replaying the
// same script today writes the same bytes again.
//
// To write the stored files anew (only when their format is meant to change):
//   QINTARA_WRITE_FIXTURES=1 build/tests/test_class_files
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accounting/balance_sheet.h"
#include "accounting/fifo.h"
#include "accounting/non_operating.h"
#include "engine/draft.h"
#include "engine/engine_common.h"
#include "engine/new_game.h"
#include "engine/period.h"
#include "engine/score.h"
#include "engine/settlement.h"
#include "handlers/student/frame.h"
#include "handlers/student/requests.h"
#include "sse/board.h"
#include "sse/screen_view.h"
#include "sse/student_view.h"
#include "sse/teacher_view.h"
#include "base/clock.h"
#include "game/records_json.h"
#include "server/server_context.h"
#include "support/right_report.h"
#include "game/stages.h"

namespace qintara {
namespace {

namespace fs = std::filesystem;

const fs::path kStoredDir = fs::path(QINTARA_SOURCE_DIR) / "tests" / "class_files";

bool writingStoredFiles() {
  const char* v = std::getenv("QINTARA_WRITE_FIXTURES");
  return v && std::string(v) == "1";
}

std::optional<std::string> readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Where two texts first differ, with a little of each around it.
std::string firstDifference(const std::string& want, const std::string& got) {
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  const size_t from = i < 80 ? 0 : i - 80;
  return "first difference at byte " + std::to_string(i) + "\n stored: …" + want.substr(from, 160) +
         "\n   made: …" + got.substr(from, 160);
}

// Compares the text with the stored file of that name, or writes the file
// when the stored files are being made anew.
void expectStored(const std::string& name, const std::string& text) {
  const fs::path path = kStoredDir / name;
  if (writingStoredFiles()) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  auto stored = readText(path);
  ASSERT_TRUE(stored) << "missing stored file " << path;
  EXPECT_TRUE(*stored == text) << name << ": " << firstDifference(*stored, text);
}

// A member seated directly, as registration would leave it. The PIN is a
// fixed salted hash, so that the script needs no random bytes.
Member seated(const char* role, const std::string& name, const std::string& studentId, const std::string& token) {
  return Member{enumOf<Role>(role), name, studentId, "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$" + std::string(64, 'a'),
                token, 0};
}

// A class played by a fixed script: three companies of students and one AI
// company, every action sent through the student action frame and every
// teacher step through the engine, on a clock that only the script moves.
class ScriptedClass {
 public:
  explicit ScriptedClass(const char* preset)
      : classic_(std::string(preset) == "classic"),
        game_(newGame(std::string("sample-") + preset, classic_ ? "经典样例班" : "简化样例班", preset)) {
    game_.groupMode = GroupMode::kMixed;
    game_.roster.push_back(RosterStudent{"2024001", "林晓", "一组", "CEO", "1357"});
    game_.roster.push_back(RosterStudent{"2024002", "周宁", "二组", "CFO", ""});

    Company solo = newCompany(game_.nextId++, CompanyMode::kSolo, "星火制造", "小步快跑", game_.rules);
    solo.registered = true;
    solo.members[Role::kCEO] = seated("CEO", "林晓", "2024001", "tok-solo");
    game_.companies.push_back(std::move(solo));

    Company trio = newCompany(game_.nextId++, CompanyMode::kTrio, "远航科技<&>", "稳健\"经营\"", game_.rules);
    trio.registered = true;
    trio.inviteCode = "4821";
    trio.members[Role::kCEO] = seated("CEO", "陈一", "", "tok-trio-ceo");
    trio.members[Role::kCFO] = seated("CFO", "周宁", "2024002", "tok-trio-cfo");
    game_.companies.push_back(std::move(trio));

    Company ai = newCompany(game_.nextId++, CompanyMode::kSolo, "AI竞品企业03", "系统智能对手", game_.rules);
    ai.registered = true;
    ai.isAi = true;
    ai.members[Role::kCEO] = Member{Role::kCEO, "AI机器人", "", "", "ai_0a1b2c3d4e5f", 0};
    game_.companies.push_back(std::move(ai));

    Company late = newCompany(game_.nextId++, CompanyMode::kTrio, "待命名小组", "", game_.rules);
    late.inviteCode = "7306";
    late.members[Role::kCMO] = seated("CMO", "吴迟", "", "tok-late");
    game_.companies.push_back(std::move(late));
  }

  const Game& game() const { return game_; }

  // Plays `periods` whole periods and then the next one up to the submitted
  // free-bidding offers, so the file holds an open market too.
  void play(int periods) {
    periods_ = periods;
    for (int p = 1; p <= periods; ++p) {
      playUpToBidding(p);
      settleMarketAndEnterReport(game_, clock_);
      report(p);
    }
    playUpToBidding(periods + 1);
    game_.broadcast = "请各组<尽快>提交报价 & 核对库存";
    game_.broadcastTo = 0;
    game_.broadcastPop = true;
    game_.broadcastAt = clock_.unixNanos();
  }

 private:
  // One request through the action frame, 200 ms after the one before.
  void act(const std::string& token, Json body) {
    clock_.advanceMillis(200);
    body["token"] = token;
    auto request = decodeActionRequest(body);
    ASSERT_TRUE(request.ok());
    runStudentAction(game_, *SeatTable::of(game_), *request, clock_);
  }
  Company& solo() { return game_.companies[0]; }
  Company& trio() { return game_.companies[1]; }

  void playUpToBidding(int p) {
    clock_.advanceSeconds(600);
    startNextPeriod(game_, clock_);
    if (p == 1) {
      // The teacher's opening grants, so that the script can afford every kind
      // of investment.
      applyNonOp(solo(), game_, 150, "老师注资：开局扶持资金");
      applyNonOp(trio(), game_, 400, "老师注资：开局扶持资金");
    }
    financing(p);
    production(p);
    // In the last whole period the solo company spends all its cash on
    // advertising and sells nothing, so the period's charges need an
    // emergency loan.
    act("tok-solo", {{"action", "lock_ad"}, {"n", p == periods_ ? solo().cash : p % 2 == 0 ? 4 : 2}});
    act("tok-trio-ceo", {{"action", "lock_ad"}, {"n", 3}});
    clock_.advanceSeconds(30);
    startMarketPhase(game_, clock_);
    draft();
    bids(p);
  }

  void financing(int p) {
    if (p == 1) {
      act("tok-solo", {{"action", "borrow_short"}, {"n", 20}});
      act("tok-trio-cfo", {{"action", "borrow_long"}, {"n", 60}, {"term", 3}});
    }
    if (p == 2) act("tok-trio-cfo", {{"action", "borrow_short"}, {"n", 30}});
    if (p == 3) act("tok-solo", {{"action", "repay_short"}, {"n", 5}});
    if (classic_ && p >= 2) act("tok-solo", {{"action", "discount_ar"}});
    if (classic_ && p == 4) act("tok-trio-cfo", {{"action", "repay_loan"}, {"loanId", 2}, {"n", 10}});
    act("tok-solo", {{"action", "finish_stage1"}});
    act("tok-trio-cfo", {{"action", "finish_stage1"}});
  }

  void production(int p) {
    // Raw material for the next period, and at a markup for this one.
    act("tok-solo", {{"action", "buy_raw"}, {"strParam", "R1"}, {"n", 4}});
    act("tok-solo", {{"action", "buy_raw"}, {"strParam", "R2"}, {"n", 2}});
    act("tok-trio-ceo", {{"action", "buy_raw"}, {"strParam", "R1"}, {"n", 3}});
    act("tok-trio-ceo", {{"action", "buy_raw"}, {"strParam", "R2"}, {"n", 6}});
    if (classic_) act("tok-trio-ceo", {{"action", "buy_raw_urgent"}, {"strParam", p % 2 ? "R1" : "R2"}, {"n", 2}});

    if (p == 1) {
      act("tok-solo", {{"action", "build_line"}, {"strParam", "semi"}});
      act("tok-trio-ceo", {{"action", "build_line"}, {"strParam", "auto"}});
    }
    if (classic_ && p == 2) {
      act("tok-trio-ceo", {{"action", "buy_factory"}});
      act("tok-trio-ceo", {{"action", "build_line"}, {"strParam", "manual"}});
    }
    if (p == 3) act("tok-solo", {{"action", "sell_line"}, {"lineId", 1}});
    if (classic_ && p == 5) act("tok-trio-ceo", {{"action", "build_line"}, {"strParam", "auto"}});

    for (const char* item : {"P2", "P3", "P4", "ISO9000", "ISO14000"}) {
      act("tok-trio-ceo", {{"action", "invest_rd"}, {"strParam", item}});
      if (p <= 2) act("tok-solo", {{"action", "invest_rd"}, {"strParam", item}});
    }
    if (classic_) {
      act("tok-trio-ceo", {{"action", "invest_market"}, {"strParam", "regional"}});
      act("tok-trio-ceo", {{"action", "invest_market"}, {"strParam", "domestic"}});
      act("tok-solo", {{"action", "invest_market"}, {"strParam", "asia"}});
    }

    for (const char* product : {"P4", "P3", "P2", "P1"}) {
      act("tok-trio-ceo", {{"action", "produce"}, {"strParam", product}, {"n", 1}});
      act("tok-solo", {{"action", "produce"}, {"strParam", product}, {"n", 2}});
    }
    act("tok-solo", {{"action", "finish_stage2"}});
    act("tok-trio-ceo", {{"action", "finish_stage2"}});
  }

  // Each student company on its turn picks the first contract it can
  // deliver, or passes; the AI company plays its own turns.
  void draft() {
    for (int turns = 0; game_.marketPhase == MarketPhase::kDraft && draftTurnOpen(game_) && turns < 20; ++turns) {
      const int32_t id = game_.draftOrder[static_cast<size_t>(game_.draftIdx)];
      const std::string token = id == solo().id ? "tok-solo" : "tok-trio-ceo";
      const int32_t idxBefore = game_.draftIdx;
      for (const Contract& k : std::vector<Contract>(game_.contracts)) {
        if (k.takenBy != 0) continue;
        act(token, {{"action", "pick_contract"}, {"n", k.id}});
        if (game_.draftIdx != idxBefore || game_.marketPhase != MarketPhase::kDraft) break;
      }
      if (game_.marketPhase == MarketPhase::kDraft && game_.draftIdx == idxBefore) act(token, {{"action", "skip_draft"}});
    }
  }

  void bids(int p) {
    for (const char* token : {"tok-solo", "tok-trio-ceo"}) {
      const bool isSolo = std::string(token) == "tok-solo";
      if (isSolo && p == periods_) continue;
      const Company& c = isSolo ? solo() : trio();
      act(token, {{"action", "submit_bids"},
                  {"qtyP1", stockQty(c.goods[Product::kP1])}, {"priceP1", 7},
                  {"qtyP2", stockQty(c.goods[Product::kP2])}, {"priceP2", 14},
                  {"qtyP3", stockQty(c.goods[Product::kP3])}, {"priceP3", 26},
                  {"qtyP4", stockQty(c.goods[Product::kP4])}, {"priceP4", 38}});
    }
  }

  // The report the books call for, optionally off by one in revenue.
  Json reportOf(const Company& c, int32_t revenueError) {
    Json report = testing::rightReport(c);
    report["repRev"] = int64_t{c.ledger.revenue} + revenueError;
    return report;
  }

  // The solo company always reports right; the group is wrong in the first
  // period (a warning, then right), fined in the second and right after.
  void report(int p) {
    if (p == 1) act("tok-trio-cfo", reportOf(trio(), 1));
    if (p == 2) act("tok-trio-cfo", reportOf(trio(), -3));
    act("tok-trio-cfo", reportOf(trio(), 0));
    act("tok-solo", reportOf(solo(), 0));
  }

  bool classic_;
  int periods_ = 0;
  Game game_;
  ManualClock clock_;
};

struct Scenario {
  const char* preset;
  int periods;  // whole periods played before the open market of the next
};

const Scenario kScenarios[] = {{"simple", 3}, {"classic", 5}};

std::string classFileName(const Scenario& s) { return std::string(s.preset) + "_class.json"; }

TEST(ClassFiles, StoredFilesReadBackAndWriteOutByteForByte) {
  if (writingStoredFiles()) GTEST_SKIP() << "writing the stored files";
  for (const Scenario& s : kScenarios) {
    auto stored = readText(kStoredDir / classFileName(s));
    ASSERT_TRUE(stored) << classFileName(s);
    auto game = decodeRecordText<Game>(*stored);
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_TRUE(toIndentedJSONText(*game) == *stored) << s.preset << ": " << firstDifference(*stored, toIndentedJSONText(*game));
    // The tree path writes the same text as the direct writer.
    EXPECT_TRUE(toIndentedJSONText(Json(*game)) == *stored) << s.preset;
    EXPECT_EQ(toJSONText(*game), toJSONText(Json(*game))) << s.preset;
    // A save slot holds the same game under the same keys.
    std::vector<SaveSlot> slots{SaveSlot{"第1年结束", "2024-09-01 10:00:00", "样例", *game}};
    const std::string slotsText = toIndentedJSONText(slots);
    EXPECT_EQ(toIndentedJSONText(Json(slots)), slotsText);
    auto slotsBack = decodeRecordText<std::vector<SaveSlot>>(slotsText);
    ASSERT_TRUE(slotsBack.ok());
    EXPECT_TRUE(toIndentedJSONText(*slotsBack) == slotsText) << s.preset;
  }
}

// Class files written before members counted their operations by kind,
// report checks named who filed them and classes kept their course: the
// new fields are omitted while empty, so such a file reads back and is
// written out byte for byte.
TEST(ClassFiles, FilesFromBeforeTheCourseRecordsReadBackByteForByte) {
  for (const char* name : {"older_simple_class.json", "older_classic_class.json"}) {
    auto stored = readText(kStoredDir / name);
    ASSERT_TRUE(stored) << name;
    auto game = decodeRecordText<Game>(*stored);
    ASSERT_TRUE(game.ok()) << game.error();
    EXPECT_TRUE(toIndentedJSONText(*game) == *stored) << name << ": " << firstDifference(*stored, toIndentedJSONText(*game));
    EXPECT_TRUE(game->lessons.empty() && game->timeline.empty() && game->peerRatings.empty()) << name;
  }
}

TEST(ClassFiles, ReplayingTheScriptWritesTheStoredBytes) {
  for (const Scenario& s : kScenarios) {
    ScriptedClass scripted(s.preset);
    scripted.play(s.periods);
    expectStored(classFileName(s), toIndentedJSONText(scripted.game()));
  }
}

// The three documents of the classic class at its open market: a group
// member's student document, the teacher console and the projector screen.
TEST(ClassFiles, ReplayingTheScriptSendsTheStoredDocuments) {
  ScriptedClass scripted("classic");
  scripted.play(5);
  const Game& game = scripted.game();
  const OnlineCounts online{{"tok-trio-cfo", 1}, {"tok-solo", 2}};
  const EquityRange range = equityRange(game);
  const std::vector<BoardItem> board = buildBoard(game, range.highest, range.lowest);

  ServerContext ctx;
  ctx.teacherToken = "0123456789abcdef0123456789abcdef";
  ctx.studentUrls = {"http://192.168.1.10:8080"};
  ctx.dataDir = "data";
  std::vector<SaveSlot> slots{SaveSlot{"课前", "2024-09-01 09:00:00", "筹备期", Game{}}};
  std::vector<ClassMeta> classes{ClassMeta{game.classId, game.className, "2024-09-01 10:00:00", "第2年 Q2"}};

  expectStored("classic_student_view.json",
               buildStudentPayload(game, "tok-trio-cfo", online, board, range.highest, range.lowest));
  expectStored("classic_teacher_view.json", buildTeacherPayload(ctx, game, online, {slots, "", classes, ""}));
  expectStored("classic_screen_view.json", buildScreenPayload(ctx, game, board));
}

}  // namespace
}  // namespace qintara
