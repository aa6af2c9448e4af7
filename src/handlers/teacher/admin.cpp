// Administration of one company: rolling it back to the start of a stage,
// resetting a member's PIN, adjusting its cash, turning it into a one-person
// company and rescuing it from bankruptcy; and lifting a wait of the
// registration desk.
#include <algorithm>
#include <cstdint>

#include "accounting/balance_sheet.h"
#include "accounting/money.h"
#include "accounting/non_operating.h"
#include "engine/admission.h"
#include "engine/snapshots.h"
#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "platform/pin_hash.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgRollbackLocked = "市场已开盘或结算，为保证全班账目一致，仅允许回档至阶段4（财务编报）";
constexpr const char* kMsgNoSnapshot = "该公司本期尚未到达「%s」";
constexpr const char* kMsgRolledBack = "已将「%s」回档至%s";
constexpr const char* kMsgNoSuchSeat = "未找到该席位成员";
constexpr const char* kMsgPinReset = "已重置 %s(%s) 的重登口令为 %s";
constexpr const char* kMsgWaitLifted = "已解除该等待";
constexpr const char* kMsgNoSuchWait = "该等待已结束";
constexpr const char* kMsgBadAdjustment = "调整金额需在 -500～+500 万之间且非 0";
constexpr const char* kMsgNeedReason = "请填写行政调整理由（将计入营业外收支）";
constexpr const char* kLogAdjustment = "老师行政资金调整 %+d万（理由：%s，计入营业外收支）";
constexpr const char* kMsgAdjusted = "%s 资金调整 %+d万";
constexpr const char* kLogConvertedSolo = "老师已将本公司调整为【一人有限责任公司】模式，全权限归属当前成员";
constexpr const char* kMsgConvertedSolo = "已将「%s」转为一人模式";
constexpr const char* kMsgNotBankrupt = "该公司未处于破产状态";
constexpr const char* kLogRescued = "获得政府/老师纾困注资 +%d万（增加实收资本），解除破产保护！";
constexpr const char* kNewsRescued = "「%s」获得注资 +%d万，恢复经营";
constexpr const char* kMsgRescued = "已为「%s」注资 %d万并解除破产";
constexpr const char* kLogReleased = "所有者权益已达 %d万，无需注资，解除破产保护！";
constexpr const char* kNewsReleased = "「%s」解除破产保护，恢复经营";
constexpr const char* kMsgReleased = "「%s」所有者权益已达 %d万，无需注资，已解除破产";

// Cash adjustments must be nonzero and lie within -500 to +500, in the unit the replies print; for
// example, -600 is refused.
constexpr int32_t kMaxAdjustment = 500;
constexpr int kReasonLimit = 40;
// The owners' equity that a rescue without an explicit amount tops the company up to.
constexpr int64_t kRescueEquity = 30;

}  // namespace

// A refusal leaves the game untouched. restoreSnapshot reports false when this company has no
// snapshot for the requested stage in the current period.
Outcome cmdRollback(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  Company* co = g.findCompany(c.compId);
  if (!co) return Outcome::refuse(kMsgNoCompany);
  // Once contracts are drawn or the books closed, a company may only go back
  // to its reporting stage, so the class's market stays consistent.
  if (g.marketPhase != MarketPhase::kIdle && c.stage < kStageReporting) return Outcome::refuse(kMsgRollbackLocked);
  // The label is taken before the restore, so both the refusal and the success reply can name the
  // stage.
  const char* label = stageLabel(c.stage);
  if (!restoreSnapshot(*co, g, c.stage)) return Outcome::refuse(strf(kMsgNoSnapshot, label));
  return Outcome::success(strf(kMsgRolledBack, co->name.c_str(), label));
}

Outcome cmdResetPin(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Company* co = live.game().findCompany(c.compId);
  if (!co) return Outcome::refuse(kMsgNoCompany);
  // An empty or malformed PIN falls back to the server's default PIN. The plain PIN appears only
  // in the teacher's reply; the seat keeps only its hash.
  const std::string& pin = isPlainPin(c.pin) ? c.pin : ctx.defaultPin;
  auto seat = co->members.find(c.role);
  if (seat == co->members.end()) return Outcome::refuse(kMsgNoSuchSeat);
  seat->second.pin = hashPin(pin, *ctx.random);
  // The registration desk's wait for this seat is lifted, so the member can log in with the new
  // PIN at once.
  ctx.registrationLimits.liftSeat(co->id, codeOf(c.role));
  return Outcome::success(strf(kMsgPinReset, co->name.c_str(), codeOf(c.role), pin.c_str()));
}

// No game lock is taken and the game is not touched; a false result means no wait with this id is
// still running.
Outcome cmdLiftWait(ServerContext& ctx, const TeacherCommand& c) {
  if (!ctx.registrationLimits.lift(c.text)) return Outcome::refuse(kMsgNoSuchWait);
  return Outcome::success(kMsgWaitLifted);
}

Outcome cmdAdjustCash(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  Company* co = g.findCompany(c.compId);
  if (!co) return Outcome::refuse(kMsgNoCompany);
  if (c.n == 0 || c.n < -kMaxAdjustment || c.n > kMaxAdjustment) return Outcome::refuse(kMsgBadAdjustment);
  // The reason is cleaned and cut to 40 characters, and it is refused if nothing is left, because
  // it is written into the non-operating log line.
  std::string reason = cleanText(c.reason, kReasonLimit);
  if (reason.empty()) return Outcome::refuse(kMsgNeedReason);
  // A withdrawal first goes through ensureCashForMandatoryOutflow with its positive size, e.g. n =
  // -120 passes 120, before the entry is booked.
  if (c.n < 0) ensureCashForMandatoryOutflow(*co, g, -c.n);
  applyNonOp(*co, g, c.n, strf(kLogAdjustment, c.n, reason.c_str()));
  return Outcome::success(strf(kMsgAdjusted, co->name.c_str(), c.n));
}

Outcome cmdConvertSolo(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  Company* co = g.findCompany(c.compId);
  if (!co) return Outcome::refuse(kMsgNoCompany);
  co->mode = CompanyMode::kSolo;
  // A company with no CEO seat moves its first member, in map order, into that seat. The member is
  // moved out before erase destroys the entry, and its role is rewritten to match. A company with
  // no members keeps none.
  if (!co->members.contains(Role::kCEO) && !co->members.empty()) {
    auto first = co->members.begin();
    Member m = std::move(first->second);
    co->members.erase(first);
    m.role = Role::kCEO;
    co->members[Role::kCEO] = std::move(m);
  }
  co->registered = true;
  // admitToPeriodCycle runs only for a company that was still unregistered, because of the &&
  // short-circuit. The announcement comes after the log entry.
  const bool startsNextPeriod =
      co->stage == kStageUnregistered && admitToPeriodCycle(g, *co) == FirstPeriod::kNextPeriod;
  addLog(*co, g, kLogConvertedSolo);
  if (startsNextPeriod) announceStartNextPeriod(g, *co, *ctx.clock);
  return Outcome::success(strf(kMsgConvertedSolo, co->name.c_str()));
}

Outcome cmdRescueBankrupt(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  Company* co = g.findCompany(c.compId);
  // An unknown company and one that is not bankrupt get the same refusal.
  if (!co || !co->bankrupt) return Outcome::refuse(kMsgNotBankrupt);
  co->bankrupt = false;
  co->stage = kStageDone;
  // A rescue only ever adds: without an amount (or with one below 1) it lifts
  // equity to 30, and a company already there, say after a subsidy, is
  // released without an injection.
  const int32_t injection = c.n >= 1 ? c.n : clampToInt32(std::max<int64_t>(0, kRescueEquity - equity(*co)));
  if (injection == 0) {
    const int32_t held = equity(*co);
    addLog(*co, g, strf(kLogReleased, held));
    addNews(g, *ctx.clock, strf(kNewsReleased, co->name.c_str()));
    return Outcome::success(strf(kMsgReleased, co->name.c_str(), held));
  }
  // Cash and paid-in capital rise by the same amount, so assets and equity grow together.
  addClamped(co->cash, injection);
  addClamped(co->paidInCapital, injection);
  addLog(*co, g, strf(kLogRescued, injection));
  addNews(g, *ctx.clock, strf(kNewsRescued, co->name.c_str(), injection));
  return Outcome::success(strf(kMsgRescued, co->name.c_str(), injection));
}

}  // namespace qintara
