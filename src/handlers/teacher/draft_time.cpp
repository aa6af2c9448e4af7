// A company's time in the contract draft: the teacher gives a company more
// seconds for each of its turns (a student who reads slowly, uses a screen
// reader or joined late), or holds the countdown of its turn, which then does
// not run out until resumed. The rest of the class keeps the class's time.
#include "engine/draft_clock.h"
#include "handlers/teacher/commands.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgBadDraftTime = "挑单加时需在 0～600 秒之间，倍数为 1～3 倍";
constexpr const char* kMsgDraftTimeSet = "已将「%s」的挑单时间设为每轮 %lld 秒";
constexpr const char* kMsgDraftTimeKept = "已记下「%s」的挑单加时（本班挑单目前不限时）";
constexpr const char* kMsgDraftTimeCleared = "已恢复「%s」的默认挑单时间";
constexpr const char* kMsgNoDraftTimer = "本班挑单不限时，无需暂停计时";
constexpr const char* kMsgNotInDraft = "只能在轮流挑单期间暂停或恢复企业的挑单计时";
constexpr const char* kMsgNotInOrder = "该企业不在本轮挑单顺序中";
constexpr const char* kMsgTurnOver = "该企业本轮挑单已结束";
constexpr const char* kMsgAlreadyHeld = "该企业的挑单计时已暂停";
constexpr const char* kMsgNotHeld = "该企业的挑单计时未暂停";
constexpr const char* kMsgHeld = "已暂停「%s」的挑单计时，恢复前不会超时";
constexpr const char* kMsgClockResumed = "已恢复「%s」的挑单计时";

bool isHeld(const Game& g, int32_t companyId) {
  const DraftTime* t = findDraftTime(g, companyId);
  return t && t->held;
}

// Why the company's draft countdown cannot be held or resumed now, or null:
// only in a timed draft, and only for a company whose turn is now or to come.
const char* holdRefusal(const Game& g, int32_t companyId) {
  if (g.marketPhase != MarketPhase::kDraft) return kMsgNotInDraft;
  if (g.rules.draftTimeoutSec <= 0) return kMsgNoDraftTimer;
  for (size_t i = 0; i < g.draftOrder.size(); ++i) {
    if (g.draftOrder[i] != companyId) continue;
    return static_cast<int64_t>(i) < g.draftIdx ? kMsgTurnOver : nullptr;
  }
  return kMsgNotInOrder;
}

Outcome changeHold(ServerContext& ctx, const TeacherCommand& c, bool held) REQUIRES(ctx.state.mutex) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  const Company* co = g.findCompany(c.compId);
  if (!co) return Outcome::refuse(kMsgNoCompany);
  if (const char* why = holdRefusal(g, c.compId)) return Outcome::refuse(why);
  if (isHeld(g, c.compId) == held) return Outcome::refuse(held ? kMsgAlreadyHeld : kMsgNotHeld);
  holdDraftClock(g, c.compId, held, *ctx.clock);
  return Outcome::success(strf(held ? kMsgHeld : kMsgClockResumed, co->name.c_str()));
}

}  // namespace

Outcome cmdSetDraftTime(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  const Company* co = g.findCompany(c.compId);
  if (!co) return Outcome::refuse(kMsgNoCompany);
  if (c.factor < 1 || c.factor > kMaxDraftTimeFactor || c.n < 0 || c.n > kMaxDraftExtraSec)
    return Outcome::refuse(kMsgBadDraftTime);
  setDraftTime(g, c.compId, c.factor, c.n, *ctx.clock);
  if (c.factor == 1 && c.n == 0) return Outcome::success(strf(kMsgDraftTimeCleared, co->name.c_str()));
  const int64_t seconds = draftTurnSeconds(g, c.compId);
  if (seconds == 0) return Outcome::success(strf(kMsgDraftTimeKept, co->name.c_str()));
  return Outcome::success(strf(kMsgDraftTimeSet, co->name.c_str(), static_cast<long long>(seconds)));
}

Outcome cmdHoldDraftClock(ServerContext& ctx, const TeacherCommand& c) { return changeHold(ctx, c, true); }

Outcome cmdResumeDraftClock(ServerContext& ctx, const TeacherCommand& c) { return changeHold(ctx, c, false); }

}  // namespace qintara
