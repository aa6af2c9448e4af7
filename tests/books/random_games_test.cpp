// Short random classes played through the teacher commands, the registration
// and the student action frame, with the save slots in a temporary data
// directory:
// periods, markets and settlements in random order, with bankruptcies and
// rescues, late registrations and joins, kicks, cash adjustments, rollbacks,
// macro events and save slots. After every step, for every company:
//   assets - liabilities = paid-in capital + retained earnings
//                          (+ the open period's profit in stages 1 to 3),
// a settlement closes exactly the companies that were in the open period, and
// a report a team builds from its own balanced figures passes. And the class
// file a save writes from its cache of company texts is, byte for byte, the
// text written from the whole game.
// Each class is played from a fixed seed, so a failure names the seed and the
// step that reproduce it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "accounting/balance_sheet.h"
#include "engine/new_game.h"
#include "handlers/student/frame.h"
#include "handlers/student/registration.h"
#include "handlers/student/requests.h"
#include "handlers/teacher/commands.h"
#include "handlers/teacher/frame.h"
#include "storage/class_text.h"
#include "storage/storage.h"
#include "support/live_server.h"
#include "support/right_report.h"
#include "base/logger.h"
#include "game/records_json.h"
#include "support/unshared_state.h"

namespace qintara {
namespace {

constexpr int kStepsPerClass = 200;
constexpr uint64_t kSeedsPerPreset = 20;
constexpr size_t kMostCompanies = 8;

// The teacher commands the classes use, run as the command frame runs them
// but without its save of the class file after each one, which would make
// the disk, not the game, the measure of this test.
using Command = Outcome (*)(ServerContext&, const TeacherCommand&);
const std::map<std::string, Command> kCommands = {
    {"next_period", cmdNextPeriod},
    {"start_market", cmdStartMarket},
    {"force_bidding", cmdForceBidding},
    {"skip_draft_turn", cmdSkipDraftTurn},
    {"settle_market", cmdSettleMarket},
    {"rescue_bankrupt", cmdRescueBankrupt},
    {"kick", cmdKick},
    {"add_ai", cmdAddAI},
    {"adjust_cash", cmdAdjustCash},
    {"rollback", cmdRollback},
    {"run_event", cmdRunEvent},
};

// Login tokens, invitation codes and PIN salts drawn from the class's seed.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint64_t seed) : engine_(seed) {}
  std::vector<uint8_t> bytes(size_t n) override {
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(engine_());
    return out;
  }

 private:
  std::mt19937_64 engine_;
};

// The owners' side of the balance sheet, from the owners' accounts and the
// period ledger, without the engine's own equity figures.
int64_t ownersSide(const Company& c) {
  int64_t owners = int64_t{c.paidInCapital} + c.retained;
  if (c.stage < 1 || c.stage > 3) return owners;
  const PeriodLedger& l = c.ledger;
  return owners + l.revenue - l.cogs - l.rdAndIso - l.marketDevCost - l.adSpend - l.fixedAndMaint - l.factoryRent -
         l.storage - l.interest - l.discountFee - l.depreciation + l.disposalGain + l.nonOpIncome - l.nonOpExpense -
         l.tax;
}

bool periodOpen(const Company& c) { return c.registered && !c.bankrupt && c.stage >= 1 && c.stage <= 3; }

// The report of a team that draws up its statements from its own records and
// makes its balance sheet balance: equity = assets - liabilities.
Json balancedReport(const Company& c) {
  Json report = testing::rightReport(c);
  report["repEquity"] = int64_t{totalAssets(c)} - totalLiabilities(c);
  return report;
}

class RandomClass {
 public:
  RandomClass(const char* preset, uint64_t seed) : rng_(seed) {
    auto clock = std::make_unique<ManualClock>();
    clock_ = clock.get();
    ctx_.clock = std::move(clock);
    ctx_.random = std::make_unique<SeededRandom>(seed);
    initStorage(ctx_, dir_.path() / "data");
    game() = newGame("c1", "一班", preset);
    game().groupMode = GroupMode::kMixed;
    game().rules.randomSeed = static_cast<int64_t>(seed);
  }
  ~RandomClass() { setLogFile(nullptr); }

  Game& game() { return UnsharedState::game(ctx_.state); }
  const std::string& lastMove() const { return move_; }

  // One random move, then the checks.
  void step() {
    clock_->advanceMillis(200);
    const Before before = observe();
    reportExpected_ = false;
    const bool settles = play();
    check(before, settles);
  }

 private:
  struct Before {
    std::map<int32_t, size_t> historyRows;
    std::set<int32_t> inPeriod;
  };

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  Company* randomCompany() {
    if (game().companies.empty()) return nullptr;
    return &game().companies[static_cast<size_t>(pick(static_cast<int>(game().companies.size())))];
  }

  Before observe() {
    Before b;
    for (const Company& c : game().companies) {
      b.historyRows[c.id] = c.history.size();
      if (periodOpen(c)) b.inPeriod.insert(c.id);
    }
    return b;
  }

  Outcome teacher(Json command) {
    move_ = command.dump();
    auto decoded = decodeTeacherCommand(command);
    EXPECT_TRUE(decoded.ok()) << move_;
    // The slot commands are about files: they run through the whole frame.
    if (!kCommands.count(decoded->cmd)) return runTeacherCommand(ctx_, *decoded);
    StateLock locked(ctx_.state);
    return kCommands.at(decoded->cmd)(ctx_, *decoded);
  }

  Outcome registerStudent(Json body) {
    move_ = body.dump();
    auto request = decodeRegisterRequest(body);
    EXPECT_TRUE(request.ok()) << move_;
    RegistrationEnv env{*clock_, *ctx_.random, ctx_.defaultPin, ctx_.registrationLimits, "127.0.0.1", true};
    return qintara::registerStudent(game(), *request, env);
  }

  Outcome act(const Company& c, Json body) {
    if (c.members.empty()) return Outcome::refuse("no member");
    auto seat = c.members.begin();
    std::advance(seat, pick(static_cast<int>(c.members.size())));
    body["token"] = seat->second.token;
    move_ = c.name + " " + body.dump();
    auto request = decodeActionRequest(body);
    EXPECT_TRUE(request.ok()) << move_;
    return runStudentAction(game(), *SeatTable::of(game()), *request, *clock_).outcome;
  }

  // Returns whether the move settled a market.
  bool play() {
    const Game& g = game();
    const bool marketOpen = g.marketPhase == MarketPhase::kDraft || g.marketPhase == MarketPhase::kBidding;
    switch (pick(32)) {
      case 0:
      case 1: {
        const bool unsettled = g.year > 0 && g.marketPhase != MarketPhase::kClosed;
        return teacher({{"cmd", "next_period"}, {"force", true}}).ok && unsettled;
      }
      case 2:
      case 3: teacher({{"cmd", "start_market"}, {"force", true}}); return false;
      case 4: teacher({{"cmd", chance(50) ? "force_bidding" : "skip_draft_turn"}}); return false;
      case 5:
      case 6: return teacher({{"cmd", "settle_market"}}).ok && marketOpen;
      case 7: rescueSomeone(); return false;
      case 8:
        if (chance(30)) {
          if (Company* c = randomCompany()) teacher({{"cmd", "kick"}, {"compId", c->id}});
        } else {
          teacher({{"cmd", "add_ai"}, {"n", 1}});
        }
        return false;
      case 9:
        if (Company* c = randomCompany()) {
          const int n = chance(15) ? between(-200, -60) : between(-40, 40);
          teacher({{"cmd", "adjust_cash"}, {"compId", c->id}, {"n", n == 0 ? 1 : n}, {"reason", "随机调整"}});
        }
        return false;
      case 10:
        if (Company* c = randomCompany()) teacher({{"cmd", "rollback"}, {"compId", c->id}, {"stage", between(1, 4)}});
        return false;
      case 11: teacher({{"cmd", "run_event"}, {"text", chance(50) ? "gov_subsidy" : "env_fine"}}); return false;
      case 12:
        teacher({{"cmd", chance(50) ? "save_slot" : "load_slot"}, {"text", chance(50) ? "甲" : "乙"}});
        return false;
      case 13:
      case 14: joinTheClass(); return false;
      default: studentMove(); return false;
    }
  }

  void rescueSomeone() {
    for (Company& c : game().companies) {
      if (!c.bankrupt) continue;
      teacher({{"cmd", "rescue_bankrupt"}, {"compId", c.id}, {"n", chance(50) ? 0 : between(1, 80)}});
      return;
    }
  }

  void joinTheClass() {
    const int n = static_cast<int>(game().companies.size());
    const std::string person = "学生" + std::to_string(between(1, 999));
    if (chance(40)) {
      for (const Company& c : game().companies) {
        if (c.mode != CompanyMode::kTrio) continue;
        for (const char* role : {"CFO", "CMO", "CEO"}) {
          if (c.members.contains(enumOf<Role>(role))) continue;
          registerStudent(
              {{"action", "join_trio"}, {"personName", person}, {"role", role}, {"inviteCode", c.inviteCode}});
          return;
        }
      }
    }
    if (static_cast<size_t>(n) >= kMostCompanies) return;
    const std::string name = "公司" + std::to_string(game().nextId);
    if (chance(50)) {
      registerStudent({{"action", "create_solo"}, {"personName", person}, {"compName", name}});
    } else {
      registerStudent({{"action", "create_trio"}, {"personName", person}, {"role", "CFO"}, {"compName", name}});
    }
  }

  // A team's move; half of them by a team whose report is due, if any.
  void studentMove() {
    Company* c = randomCompany();
    if (chance(50)) {
      for (Company& due : game().companies)
        if (due.stage == 4 && !due.reportDone && !due.isAi) c = &due;
    }
    if (!c || c->isAi) return;
    const Game& g = game();
    if (g.marketPhase == MarketPhase::kDraft && chance(50)) {
      const int32_t contract =
          g.contracts.empty() ? 0 : g.contracts[static_cast<size_t>(pick(static_cast<int>(g.contracts.size())))].id;
      act(*c, chance(70) ? Json{{"action", "pick_contract"}, {"n", contract}} : Json{{"action", "skip_draft"}});
      return;
    }
    if (g.marketPhase == MarketPhase::kBidding && chance(50)) {
      act(*c, {{"action", "submit_bids"}, {"qtyP1", between(0, stockQtyOf(c->goods[Product::kP1]))}, {"priceP1", between(1, 8)}});
      return;
    }
    switch (c->stage) {
      case 1: stageOneMove(*c); break;
      case 2: stageTwoMove(*c); break;
      case 3: act(*c, {{"action", "lock_ad"}, {"n", between(0, 12)}}); break;
      case 4: report(*c); break;
      default: act(*c, {{"action", "finish_stage1"}}); break;  // refused outside stage 1
    }
  }

  static int stockQtyOf(const Batches& b) {
    int64_t q = 0;
    for (const auto& layer : b) q += layer.qty;
    return static_cast<int>(std::min<int64_t>(q, 99));
  }

  void stageOneMove(const Company& c) {
    switch (pick(5)) {
      case 0: act(c, {{"action", "borrow_short"}, {"n", between(1, 30)}}); break;
      case 1: act(c, {{"action", "borrow_long"}, {"n", between(1, 40)}, {"term", between(2, 5)}}); break;
      case 2: act(c, {{"action", "discount_ar"}, {"n", between(1, 20)}}); break;
      default: act(c, {{"action", "finish_stage1"}}); break;
    }
  }

  void stageTwoMove(const Company& c) {
    switch (pick(9)) {
      case 0: act(c, {{"action", "buy_raw"}, {"strParam", chance(70) ? "R1" : "R2"}, {"n", between(1, 6)}}); break;
      case 1: act(c, {{"action", "buy_raw_urgent"}, {"strParam", "R1"}, {"n", between(1, 3)}}); break;
      case 2: act(c, {{"action", "produce"}, {"strParam", chance(80) ? "P1" : "P2"}, {"n", between(1, 4)}}); break;
      case 3: act(c, {{"action", "build_line"}, {"strParam", chance(50) ? "manual" : "semi"}}); break;
      case 4: act(c, {{"action", "sell_line"}, {"strParam", "manual"}}); break;
      case 5: act(c, {{"action", "invest_rd"}, {"strParam", chance(50) ? "P2" : "ISO9000"}}); break;
      case 6:
        act(c,
            chance(50) ? Json{{"action", "invest_market"}, {"strParam", "regional"}} : Json{{"action", "buy_factory"}});
        break;
      default: act(c, {{"action", "finish_stage2"}}); break;
    }
  }

  void report(const Company& c) {
    if (c.reportDone) return;
    if (chance(25)) {
      Json wrong = balancedReport(c);
      wrong["repRev"] = wrong["repRev"].get<int>() + 1;
      act(c, wrong);
      return;
    }
    reportExpected_ = true;
    reportOutcome_ = act(c, balancedReport(c));
  }

  void check(const Before& before, bool settled) {
    for (const Company& c : game().companies) {
      EXPECT_EQ(int64_t{totalAssets(c)} - totalLiabilities(c), ownersSide(c))
          << c.name << " at stage " << c.stage << (c.bankrupt ? " (bankrupt)" : "");
    }
    if (reportExpected_) {
      EXPECT_TRUE(reportOutcome_.ok) << reportOutcome_.msg;
    }
    EXPECT_TRUE(classTexts_.classText(copyForSave(game())) == toIndentedJSONText(game())) << "cached class text";
    if (move_.find("load_slot") != std::string::npos) return;  // another game's companies
    for (const Company& c : game().companies) {
      auto rows = before.historyRows.find(c.id);
      if (rows == before.historyRows.end()) continue;  // seated by this move
      const bool closed = c.history.size() > rows->second;
      EXPECT_EQ(closed, settled && before.inPeriod.contains(c.id)) << c.name << " history";
      EXPECT_LE(c.history.size(), rows->second + 1) << c.name << " closed twice";
    }
  }

  std::mt19937_64 rng_;
  testing::TempDir dir_;
  ServerContext ctx_;
  ManualClock* clock_ = nullptr;
  ClassTextCache classTexts_;
  std::string move_;
  bool reportExpected_ = false;
  Outcome reportOutcome_;
};

TEST(RandomClasses, BooksBalanceAfterEveryStepUnderBothPresets) {
  for (const char* preset : {"simple", "classic"}) {
    for (uint64_t seed = 1; seed <= kSeedsPerPreset; ++seed) {
      RandomClass room(preset, seed);
      for (int step = 1; step <= kStepsPerClass; ++step) {
        room.step();
        if (::testing::Test::HasFailure()) {
          ADD_FAILURE() << preset << " seed " << seed << " step " << step << ": " << room.lastMove();
          return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qintara
