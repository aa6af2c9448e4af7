/*
 * Maps each student action name to the stage or market phase it needs, the rules it requires, its
 * owning role and its function. runStudentAction puts one request through the checks in a fixed
 * order: token, registration, bankruptcy, game started, pause, rate limit, known action, classic
 * rules, gate, open-period participation for market actions, and role. Only then does it run the
 * action, returning its outcome with the context's audited flag. Any check that fails returns a
 * refusal with the flag false.
 */
#include "handlers/student/frame.h"

#include <optional>

#include "engine/engine_common.h"
#include "handlers/student/action_context.h"
#include "handlers/student/actions.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgNotStage1Full = "当前不在第 1 阶段（筹资预算）";
constexpr const char* kMsgNotStage1 = "当前不在第 1 阶段";
constexpr const char* kMsgNotStage2 = "当前不在第 2 阶段";
constexpr const char* kMsgNotStage3 = "当前不在第 3 阶段";
constexpr const char* kMsgNotStage4 = "当前不在第 4 阶段（财务编报）";
constexpr const char* kMsgNotDraft = "当前不是【轮流挑单】阶段";
constexpr const char* kMsgNotBidding = "当前不是【自由竞价】阶段";
constexpr const char* kMsgNotInMarket = "本公司未参加本期市场，请等待老师开启下一期";

// What an action needs: its company in a stage, or (a market action) the game
// in a market phase whatever the company's stage.
struct Gate {
  int stage;
  std::optional<MarketPhase> phase;
};
constexpr Gate inStage(int stage) { return Gate{stage, std::nullopt}; }
// The stage is a filler here; a phase gate is matched on the game's market phase alone.
constexpr Gate inPhase(MarketPhase phase) { return Gate{kStageUnregistered, phase}; }

// What an action counts as in its member's operations: the work of the stage
// it belongs to; the market actions are marketing.
OperationKind kindOf(const Gate& gate) {
  // Example: inStage(kStageReporting) falls to the default and counts as report work.
  if (gate.phase) return OperationKind::kMarketing;
  switch (gate.stage) {
    case kStageFinancing: return OperationKind::kFinance;
    case kStageProduction: return OperationKind::kProduction;
    case kStageMarketing: return OperationKind::kMarketing;
    default: return OperationKind::kReport;
  }
}

struct ActionSpec {
  const char* name;
  // Checked against rules.enableClassic before the gate.
  const char* classicRefusal;  // the refusal when the action needs the classic rules, else null
  Gate gate;
  const char* gateRefusal;
  Role role;
  Outcome (*run)(ActionContext&);
};

// Several names share one function, which reads request.action to tell them apart, as borrowLoan
// and repayLoan do.
constexpr ActionSpec kActions[] = {
    {"borrow_short", nullptr, inStage(kStageFinancing), kMsgNotStage1Full, Role::kCFO, borrowLoan},
    {"borrow_long", nullptr, inStage(kStageFinancing), kMsgNotStage1Full, Role::kCFO, borrowLoan},
    {"repay_loan", nullptr, inStage(kStageFinancing), kMsgNotStage1, Role::kCFO, repayLoan},
    {"repay_long", nullptr, inStage(kStageFinancing), kMsgNotStage1, Role::kCFO, repayLoan},
    {"repay_short", nullptr, inStage(kStageFinancing), kMsgNotStage1, Role::kCFO, repayLoan},
    {"discount_ar", nullptr, inStage(kStageFinancing), kMsgNotStage1, Role::kCFO, discountReceivable},
    {"finish_stage1", nullptr, inStage(kStageFinancing), kMsgNotStage1, Role::kCFO, finishStage1},
    {"buy_raw", nullptr, inStage(kStageProduction), kMsgNotStage2, Role::kCEO, buyRaw},
    {"buy_raw_urgent", nullptr, inStage(kStageProduction), kMsgNotStage2, Role::kCEO, buyRaw},
    {"produce", nullptr, inStage(kStageProduction), kMsgNotStage2, Role::kCEO, produce},
    {"build_line", nullptr, inStage(kStageProduction), kMsgNotStage2, Role::kCEO, buildLine},
    {"sell_line", nullptr, inStage(kStageProduction), kMsgNotStage2, Role::kCEO, sellLine},
    {"buy_factory", "当前为简化模式，无需购买厂房", inStage(kStageProduction), kMsgNotStage2, Role::kCEO, buyFactory},
    {"invest_rd", nullptr, inStage(kStageProduction), kMsgNotStage2, Role::kCEO, investResearch},
    {"invest_market", "当前模式无需开拓市场", inStage(kStageProduction), kMsgNotStage2, Role::kCEO, investMarket},
    {"finish_stage2", nullptr, inStage(kStageProduction), kMsgNotStage2, Role::kCEO, finishStage2},
    {"lock_ad", nullptr, inStage(kStageMarketing), kMsgNotStage3, Role::kCMO, lockAdvertising},
    {"pick_contract", nullptr, inPhase(MarketPhase::kDraft), kMsgNotDraft, Role::kCMO, pickContract},
    {"skip_draft", nullptr, inPhase(MarketPhase::kDraft), kMsgNotDraft, Role::kCMO, skipDraft},
    {"submit_bids", nullptr, inPhase(MarketPhase::kBidding), kMsgNotBidding, Role::kCMO, submitBids},
    {"submit_report", nullptr, inStage(kStageReporting), kMsgNotStage4, Role::kCFO, submitReport},
};

// Linear scan; an unknown name yields null.
const ActionSpec* findAction(const std::string& name) {
  for (const ActionSpec& spec : kActions)
    if (name == spec.name) return &spec;
  return nullptr;
}

ActionResult refused(const char* msg) { return ActionResult{Outcome::refuse(msg), false}; }

}  // namespace

std::optional<SeatRef> findSeatByToken(Game& game, std::string_view token) {
  // An empty token never matches, even a member whose token is empty.
  if (token.empty()) return std::nullopt;
  for (Company& c : game.companies)
    for (auto& [seat, member] : c.members)
      // In constant time, so a login token cannot be guessed byte by byte
      // from response times.
      if (constantTimeEquals(member.token, token)) return SeatRef{&c, seat, &member};
  return std::nullopt;
}

// Fast path through the seat table, confirmed with the same constant-time comparison. A token
// absent from the table is refused without the full scan. An entry whose company index, role or
// token no longer match falls back to the scan.
std::optional<SeatRef> findSeatByToken(Game& game, const SeatTable& seats, std::string_view token) {
  const SeatPosition* at = seats.find(token);
  if (!at) return std::nullopt;
  if (at->company < game.companies.size()) {
    Company& c = game.companies[at->company];
    auto member = c.members.find(at->role);
    if (member != c.members.end() && constantTimeEquals(member->second.token, token))
      return SeatRef{&c, at->role, &member->second};
  }
  return findSeatByToken(game, token);
}

ActionResult runStudentAction(Game& game, const SeatTable& seats, const ActionRequest& request, const Clock& clock) {
  auto found = findSeatByToken(game, seats, request.token);
  if (!found) return refused("登录状态已失效，请重新登录");
  Company& company = *found->company;
  if (!company.registered) return refused("公司尚未完成全部董事入驻与命名");
  if (company.bankrupt) return refused("本公司已处于破产保护状态，请联系老师处理");
  if (game.year == 0 || company.stage == kStageUnregistered) return refused("老师尚未宣布正式开局，请等待");
  if (game.paused) return refused("老师已暂停全班操作，请看大屏幕");

  // One action per company per 120 ms, shared by all its members. A clock
  // that reads earlier than the last action also waits.
  const int64_t now = clock.unixNanos();
  // A lastOp of 0 means no earlier action. Example: lastOp 1,000,000,000 ns and now 1,050,000,000
  // ns are 50 ms apart, under 120 ms, so the request is refused.
  if (company.lastOp != 0 && (now < company.lastOp || now - company.lastOp < kActionIntervalNanos))
    return refused("操作太快，请稍候");
  // Stamped before the action is even looked up, so an unknown or refused action still starts the
  // interval.
  company.lastOp = now;

  ActionContext ctx{game, company, found->seat, found->member->name, request, clock,
                    effectivePeriodsPerYear(game.rules)};
  const ActionSpec* spec = findAction(request.action);
  if (!spec) return refused("未知操作指令");
  // Set before the run so audit counts the operation under this kind.
  ctx.kind = kindOf(spec->gate);
  if (spec->classicRefusal && !game.rules.enableClassic) return refused(spec->classicRefusal);
  const Gate& gate = spec->gate;
  // Company actions need the company's own stage; market actions need the game's phase.
  const bool gateOpen = gate.phase ? game.marketPhase == *gate.phase : company.stage == gate.stage;
  if (!gateOpen) return refused(spec->gateRefusal);
  // The market is this period's participants' alone: a company waiting for
  // the next period would have its picks and bids booked in no settlement.
  if (gate.phase && !inOpenPeriod(company)) return refused(kMsgNotInMarket);
  // The role check comes last, after every gate.
  if (!ctx.roleAllowed(spec->role)) return ActionResult{ActionContext::roleRefusal(spec->role), false};
  Outcome outcome = spec->run(ctx);
  // The flag is true only when the action wrote its audit entry.
  return ActionResult{std::move(outcome), ctx.audited};
}

}  // namespace qintara
