// Flow control: the period cycle (next period, market opening, draft, bidding,
// settlement), the class pause with its frozen countdown, the class countdown
// and the teacher's broadcast notice.
#include "accounting/money.h"
#include "engine/ai.h"
#include "engine/draft.h"
#include "engine/period.h"
#include "engine/settlement.h"
#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "game/journal.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgConfirmNextPeriod =
    "本期市场尚未完成结算，直接开启下一期将自动按当前状态结算本期损益以保证账目平衡，确认继续吗？";
constexpr const char* kMsgEnteredPeriod = "已进入 ";
constexpr const char* kMsgStartFirstPeriod = "请先开启第 1 期";
constexpr const char* kMsgMarketAlreadyOpened = "本期市场已开启过，不能重复开盘";
constexpr const char* kMsgConfirmMarket = "仍有 %d 家企业停留在阶段1/2（%s），确认要强制开盘吗？";
constexpr const char* kMsgMarketOpened = "已开启市场【轮流挑单】";
constexpr const char* kLogForcedBidding = "老师提前结束了轮流挑单，全班进入【尾货自由竞价】";
constexpr const char* kMsgForcedBidding = "已进入自由竞价";
constexpr const char* kMsgDraftTurnSkipped = "已强制跳过当前挑单小组";
constexpr const char* kMsgSettled = "市场已结算，进入第 4 阶段财务编报";
constexpr const char* kMsgMarketNotOpen = "当前市场尚未开盘";
constexpr const char* kMsgPaused = "已暂停全班操作（倒计时已冻结，可放心切极域屏幕广播）";
constexpr const char* kMsgResumed = "已恢复全班操作与倒计时";
constexpr const char* kDefaultTimerLabel = "课堂倒计时";
constexpr const char* kMsgTimerStarted = "已启动 %d 秒倒计时";
constexpr const char* kMsgTimerCleared = "已清除倒计时";
constexpr const char* kMsgBroadcastSent = "广播已发送";

// The largest lengths cleanText keeps for a countdown label and a broadcast notice.
constexpr int kTimerLabelLimit = 16;
constexpr int kBroadcastLimit = 100;

// Extra reply data telling the client this refusal may be sent again with force set.
Json needConfirm() {
  Json extra = Json::object();
  extra["needConfirm"] = true;
  return extra;
}

// A timerEndAt of 0 means no countdown is running; cmdPause tests for that.
void clearCountdown(Game& g) {
  g.timerLabel.clear();
  g.timerEndAt = 0;
}

}  // namespace

// Year 0 means no period has begun, so the first call never asks for confirmation. Later, an
// unsettled market needs force and is then settled first, so startNextPeriod always starts after
// the market has been settled.
Outcome cmdNextPeriod(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  if (g.year > 0 && g.marketPhase != MarketPhase::kClosed) {
    if (!c.force) return Outcome::refuse(kMsgConfirmNextPeriod, needConfirm());
    settleMarketAndEnterReport(g, *ctx.clock);
  }
  startNextPeriod(g, *ctx.clock);
  return Outcome::success(kMsgEnteredPeriod + periodLabelFor(g.year, g.half, g.rules.periodsPerYear));
}

Outcome cmdStartMarket(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  // The market can only open once the first period has been started.
  if (g.year == 0) return Outcome::refuse(kMsgStartFirstPeriod);
  // Opening again would deal a new contract pool over the picks already booked.
  if (g.marketPhase != MarketPhase::kIdle) return Outcome::refuse(kMsgMarketAlreadyOpened);
  // Without force, any registered, non-bankrupt company below kStageMarketing blocks opening. With
  // two such companies, A and B, the refusal reads 2 and "A、B".
  if (!c.force) {
    int lagging = 0;
    std::string names;
    for (const auto& co : g.companies) {
      if (!co.registered || co.bankrupt || co.stage >= kStageMarketing) continue;
      if (lagging++ > 0) names += "、";
      names += co.name;
    }
    if (lagging > 0) return Outcome::refuse(strf(kMsgConfirmMarket, lagging, names.c_str()), needConfirm());
  }
  startMarketPhase(g, *ctx.clock);
  return Outcome::success(kMsgMarketOpened);
}

Outcome cmdForceBidding(ServerContext& ctx, const TeacherCommand&) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  // Outside the draft nothing changes, but the success still ends as the frame's mark-and-save
  // row, timeline note included.
  if (g.marketPhase != MarketPhase::kDraft) return Outcome::success(kMsgDone);
  g.marketPhase = MarketPhase::kBidding;
  // The class countdown is cleared on entering bidding, so no countdown from the draft runs out
  // afterwards.
  clearCountdown(g);
  g.marketLog.push_back(kLogForcedBidding);
  // AI companies place their bids as soon as bidding opens.
  runAIBids(g, *ctx.clock);
  return Outcome::success(kMsgForcedBidding);
}

Outcome cmdSkipDraftTurn(ServerContext& ctx, const TeacherCommand&) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  if (g.marketPhase != MarketPhase::kDraft) return Outcome::success(kMsgDone);
  advanceDraftTurn(g, *ctx.clock);
  return Outcome::success(kMsgDraftTurnSkipped);
}

Outcome cmdSettleMarket(ServerContext& ctx, const TeacherCommand&) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  // Settlement is allowed from either draft or bidding; idle and closed phases are refused.
  if (g.marketPhase != MarketPhase::kDraft && g.marketPhase != MarketPhase::kBidding) return Outcome::refuse(kMsgMarketNotOpen);
  settleMarketAndEnterReport(g, *ctx.clock);
  return Outcome::success(kMsgSettled);
}

// The same command toggles the pause: a first call pauses and a second resumes.
Outcome cmdPause(ServerContext& ctx, const TeacherCommand&) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  const int64_t now = ctx.clock->unixSeconds();
  if (!g.paused) {
    g.paused = true;
    if (g.timerEndAt > 0) {
      // A countdown that has run out but not been cleared yet keeps one
      // second, so that it still ends (and skips a draft turn) after resuming.
      g.timerPausedRem = g.timerEndAt - now < 1 ? 1 : g.timerEndAt - now;
      g.timerEndAt = 0;
    }
    return Outcome::success(kMsgPaused);
  }
  g.paused = false;
  // A pause taken with no countdown leaves the remainder at 0, so resuming does not start one.
  if (g.timerPausedRem > 0) {
    g.timerEndAt = saturatingAdd(now, g.timerPausedRem);  // the remainder may come from a hand-edited file
    g.timerPausedRem = 0;
  }
  return Outcome::success(kMsgResumed);
}

Outcome cmdSetTimer(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  // A count of 0 or less clears the countdown and ignores the label text.
  if (c.n <= 0) {
    clearCountdown(g);
    return Outcome::success(kMsgTimerCleared);
  }
  std::string label = cleanText(c.text, kTimerLabelLimit);
  g.timerLabel = label.empty() ? kDefaultTimerLabel : label;
  // Starting 300 seconds at now 1000 sets the end to 1300, replacing any countdown already
  // running.
  g.timerEndAt = ctx.clock->unixSeconds() + c.n;
  return Outcome::success(strf(kMsgTimerStarted, c.n));
}

Outcome cmdBroadcast(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  // Each send replaces the previous notice along with its target company, popup flag and time
  // stamp.
  g.broadcast = cleanText(c.text, kBroadcastLimit);
  g.broadcastTo = c.compId;
  g.broadcastPop = c.popup;
  g.broadcastAt = ctx.clock->unixNanos();
  return Outcome::success(kMsgBroadcastSent);
}

}  // namespace qintara
