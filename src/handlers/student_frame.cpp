#include "handlers/student_frame.h"

#include "engine/engine_common.h"
#include "handlers/student_action_context.h"
#include "handlers/student_actions.h"
#include "types/journal.h"
#include "types/text.h"

namespace qintara {
namespace {

constexpr const char* kStage1Full = "当前不在第 1 阶段（筹资预算）";
constexpr const char* kStage1 = "当前不在第 1 阶段";
constexpr const char* kStage2 = "当前不在第 2 阶段";
constexpr const char* kStage3 = "当前不在第 3 阶段";
constexpr const char* kStage4 = "当前不在第 4 阶段（财务编报）";
constexpr const char* kDraft = "当前不是【轮流挑单】阶段";
constexpr const char* kBidding = "当前不是【自由竞价】阶段";
constexpr const char* kNotInMarket = "本公司未参加本期市场，请等待老师开启下一期";

struct ActionSpec {
  const char* name;
  const char* classicRefusal;  // the refusal when the action needs the classic rules, else null
  int stage;                   // the stage the company must be in, or 0 for a market action
  const char* phase;           // the market phase a market action needs, else null
  const char* gateRefusal;
  const char* role;
  Outcome (*run)(ActionContext&);
};

constexpr ActionSpec kActions[] = {
    {"borrow_short", nullptr, 1, nullptr, kStage1Full, "CFO", borrowLoan},
    {"borrow_long", nullptr, 1, nullptr, kStage1Full, "CFO", borrowLoan},
    {"repay_loan", nullptr, 1, nullptr, kStage1, "CFO", repayLoan},
    {"repay_long", nullptr, 1, nullptr, kStage1, "CFO", repayLoan},
    {"repay_short", nullptr, 1, nullptr, kStage1, "CFO", repayLoan},
    {"discount_ar", nullptr, 1, nullptr, kStage1, "CFO", discountReceivable},
    {"finish_stage1", nullptr, 1, nullptr, kStage1, "CFO", finishStage1},
    {"buy_raw", nullptr, 2, nullptr, kStage2, "CEO", buyRaw},
    {"buy_raw_urgent", nullptr, 2, nullptr, kStage2, "CEO", buyRaw},
    {"produce", nullptr, 2, nullptr, kStage2, "CEO", produce},
    {"build_line", nullptr, 2, nullptr, kStage2, "CEO", buildLine},
    {"sell_line", nullptr, 2, nullptr, kStage2, "CEO", sellLine},
    {"buy_factory", "当前为简化模式，无需购买厂房", 2, nullptr, kStage2, "CEO", buyFactory},
    {"invest_rd", nullptr, 2, nullptr, kStage2, "CEO", investResearch},
    {"invest_market", "当前模式无需开拓市场", 2, nullptr, kStage2, "CEO", investMarket},
    {"finish_stage2", nullptr, 2, nullptr, kStage2, "CEO", finishStage2},
    {"lock_ad", nullptr, 3, nullptr, kStage3, "CMO", lockAdvertising},
    {"pick_contract", nullptr, 0, "draft", kDraft, "CMO", pickContract},
    {"skip_draft", nullptr, 0, "draft", kDraft, "CMO", skipDraft},
    {"submit_bids", nullptr, 0, "bidding", kBidding, "CMO", submitBids},
    {"submit_report", nullptr, 4, nullptr, kStage4, "CFO", submitReport},
};

const ActionSpec* findAction(const std::string& name) {
  for (const ActionSpec& spec : kActions)
    if (name == spec.name) return &spec;
  return nullptr;
}

ActionResult refused(const char* msg) { return ActionResult{Outcome::refuse(msg), false}; }

}  // namespace

std::optional<SeatRef> findSeatByToken(Game& game, std::string_view token) {
  if (token.empty()) return std::nullopt;
  for (Company& c : game.companies)
    for (auto& [seat, member] : c.members)
      // In constant time, so a login token cannot be guessed byte by byte
      // from response times.
      if (constantTimeEquals(member.token, token)) return SeatRef{&c, seat, &member};
  return std::nullopt;
}

ActionResult runStudentAction(Game& game, const ActionRequest& request, const Clock& clock) {
  auto found = findSeatByToken(game, request.token);
  if (!found) return refused("登录状态已失效，请重新登录");
  Company& company = *found->company;
  if (!company.registered) return refused("公司尚未完成全部董事入驻与命名");
  if (company.bankrupt) return refused("本公司已处于破产保护状态，请联系老师处理");
  if (game.year == 0 || company.stage == 0) return refused("老师尚未宣布正式开局，请等待");
  if (game.paused) return refused("老师已暂停全班操作，请看大屏幕");

  // One action per company per 120 ms, shared by all its members. A clock
  // that reads earlier than the last action also waits.
  const int64_t now = clock.unixNanos();
  if (company.lastOp != 0 && (now < company.lastOp || now - company.lastOp < kActionIntervalNanos))
    return refused("操作太快，请稍候");
  company.lastOp = now;

  ActionContext ctx{game, company, found->seat, found->member->name, request, clock,
                    effectivePeriodsPerYear(game.rules)};
  const ActionSpec* spec = findAction(request.action);
  if (!spec) return refused("未知操作指令");
  if (spec->classicRefusal && !game.rules.enableClassic) return refused(spec->classicRefusal);
  bool gateOpen = spec->phase ? game.marketPhase == spec->phase : company.stage == spec->stage;
  if (!gateOpen) return refused(spec->gateRefusal);
  // The market is this period's participants' alone: a company waiting for
  // the next period would have its picks and bids booked in no settlement.
  if (spec->phase && !inOpenPeriod(company)) return refused(kNotInMarket);
  if (!ctx.roleAllowed(spec->role)) return ActionResult{ActionContext::roleRefusal(spec->role), false};
  Outcome outcome = spec->run(ctx);
  return ActionResult{std::move(outcome), ctx.audited};
}

}  // namespace qintara
