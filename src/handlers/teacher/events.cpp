// The teacher's macro events: defining, deleting and running them. A run
// changes raw-material prices, demand, or every registered company's cash.
#include <algorithm>
#include <cstdint>

#include "accounting/money.h"
#include "accounting/non_operating.h"
#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "game/journal.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgNoEvent = "找不到该宏观事件";
constexpr const char* kMsgEventRun = "宏观事件已投放：";
constexpr const char* kNewsR1Price = "%s：普通原料(R1)调整至 %d万/份";
constexpr const char* kNewsR2Price = "%s：精加工原料(R2)调整至 %d万/份";
constexpr const char* kLogCashDelta = "%s：现金 %+d万（计入营业外收支）";
constexpr const char* kNewsCashDelta = "%s：全班在册企业资金变动 %+d万";
constexpr const char* kNewsDemand = "%s（已注册 %d 家企业）：中高端产品需求变动 %+d%%";
constexpr const char* kLogManualFine = "%s：拥有 %d 条手动线，缴纳排污罚款 %d万（计入营业外支出）";
constexpr const char* kNewsManualFine = "%s：拥有手动生产线的企业按每条 %d万缴纳罚款";
constexpr const char* kMsgNeedEventName = "请填写事件名称";
constexpr const char* kMsgEventSaved = "自定义事件已保存";
constexpr const char* kMsgEventDeleted = "事件已删除";

// Passed to cleanText for an event's name and message.
constexpr int kEventNameLimit = 20;
constexpr int kEventMessageLimit = 80;

// A bankrupt company counts as off the register: it gets no cash change or fine and is not counted
// in the demand news.
bool onRegister(const Company& co) { return co.registered && !co.bankrupt; }

// A raw-material price moved by delta, never below 1.
int32_t movedPrice(int32_t price, int32_t delta) { return clampToInt32(std::max<int64_t>(1, int64_t{price} + delta)); }

// Demand moved by pct percent, rounded to the nearest piece (the division
// truncates toward zero, as integer division does).
int32_t movedDemand(int32_t demand, int32_t pct) {
  // A demand of 200 at +15% gives (3000 + 50) / 100 = 30, so 230. At -15% it gives (-3000 + 50) /
  // 100 = -29, so 171.
  return clampToInt32(demand + (int64_t{demand} * pct + 50) / 100);
}

// A compulsory payment booked as a non-operating loss: emergency cash first.
void chargeNonOp(Company& co, const Game& g, int64_t amount, const std::string& text) {
  // The amount is clamped to 32 bits. ensureCashForMandatoryOutflow is called for it first, and
  // only then is it booked as a negative non-operating amount.
  const int32_t pay = clampToInt32(amount);
  ensureCashForMandatoryOutflow(co, g, pay);
  applyNonOp(co, g, clampToInt32(-int64_t{pay}), text);
}

int32_t manualLineCount(const Company& co) {
  // Counts the lines whose kind maps to LineKind::kManual.
  return static_cast<int32_t>(std::count_if(co.lines.begin(), co.lines.end(),
                                            [](const ProdLine& l) { return lineKindOf(l.kind) == LineKind::kManual; }));
}

// Dispatches on the event's kind string. A kind matching no branch leaves the game as it was, and
// cmdRunEvent still reports success.
void applyEvent(ServerContext& ctx, const CustomEvent& ev) REQUIRES(ctx.state.mutex) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  const int32_t d = ev.delta;
  const char* name = ev.name.c_str();
  // This count is used only in the demand news text, where it is shown as at least 1.
  const int registered = static_cast<int>(std::count_if(g.companies.begin(), g.companies.end(), onRegister));
  if (ev.kind == "r1_price") {
    // The new price stays in g.rules, so it also holds for later periods until another event moves
    // it.
    g.rules.rawPrice[Material::kR1] = movedPrice(g.rules.rawPrice[Material::kR1], d);
    addNews(g, *ctx.clock, strf(kNewsR1Price, name, g.rules.rawPrice[Material::kR1]));
  } else if (ev.kind == "r2_price") {
    g.rules.rawPrice[Material::kR2] = movedPrice(g.rules.rawPrice[Material::kR2], d);
    addNews(g, *ctx.clock, strf(kNewsR2Price, name, g.rules.rawPrice[Material::kR2]));
  } else if (ev.kind == "cash_delta") {
    for (auto& co : g.companies) {
      if (!onRegister(co)) continue;
      std::string text = strf(kLogCashDelta, name, d);
      // A negative delta is a charge and goes through the emergency-cash path. Zero or a positive
      // delta is booked directly.
      if (d < 0) {
        // The delta is negated in 64 bits, so even the most negative 32-bit delta turns into a
        // positive amount.
        chargeNonOp(co, g, -int64_t{d}, text);
      } else {
        applyNonOp(co, g, d, text);
      }
    }
    addNews(g, *ctx.clock, strf(kNewsCashDelta, name, d));
  } else if (ev.kind == "demand_pct") {
    // Every product but P1, the entry-level one.
    for (Product p : kProducts)
      if (p != Product::kP1) g.demand[p] = movedDemand(g.demand[p], d);
    // P1 demand is left as it is, and each other product is moved by the same percentage.
    addNews(g, *ctx.clock, strf(kNewsDemand, name, std::max(registered, 1), d));
  } else if (ev.kind == "manual_fine") {
    for (auto& co : g.companies) {
      // The fine is d times the company's manual lines; d = 5 with 3 manual lines gives 15.
      // Companies off the register, or with no manual lines, are skipped.
      const int32_t lines = onRegister(co) ? manualLineCount(co) : 0;
      if (lines <= 0) continue;
      const int32_t fine = clampToInt32(int64_t{d} * lines);
      chargeNonOp(co, g, fine, strf(kLogManualFine, name, lines, fine));
    }
    addNews(g, *ctx.clock, strf(kNewsManualFine, name, d));
  }
}

}  // namespace

// The event is looked up by its id, which the command carries in c.text.
Outcome cmdRunEvent(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  const auto& events = live.game().customEvents;
  auto it = std::find_if(events.begin(), events.end(), [&](const CustomEvent& e) { return e.id == c.text; });
  if (it == events.end()) return Outcome::refuse(kMsgNoEvent);
  // applyEvent runs under the lock already held here. The iterator is still valid afterwards,
  // since applyEvent never touches customEvents.
  applyEvent(ctx, *it);
  return Outcome::success(kMsgEventRun + it->name);
}

Outcome cmdSaveCustomEvent(ServerContext& ctx, const TeacherCommand& c) {
  // The cleaning below runs before the state lock is taken.
  if (!c.event) return Outcome::refuse(kMsgNeedEventName);
  CustomEvent ev = *c.event;
  ev.name = cleanText(ev.name, kEventNameLimit);
  // A name that cleanText leaves empty is refused just like a missing one.
  if (ev.name.empty()) return Outcome::refuse(kMsgNeedEventName);
  ev.message = cleanText(ev.message, kEventMessageLimit);
  // An event without an id gets a fresh one prefixed "ev_". An id that matches a stored event
  // replaces that event in place, keeping its position in the list.
  if (ev.id.empty()) ev.id = "ev_" + randHex(*ctx.random, 4);
  GameUnderLock live = GameUnderLock::of(ctx.state);
  auto& events = live.game().customEvents;
  auto it = std::find_if(events.begin(), events.end(), [&](const CustomEvent& e) { return e.id == ev.id; });
  if (it != events.end()) {
    *it = std::move(ev);
  } else {
    events.push_back(std::move(ev));
  }
  return Outcome::success(kMsgEventSaved);
}

Outcome cmdDeleteCustomEvent(ServerContext& ctx, const TeacherCommand& c) {
  // Every event with that id is removed. An id matching nothing still succeeds.
  std::erase_if(GameUnderLock::of(ctx.state).game().customEvents, [&](const CustomEvent& e) { return e.id == c.text; });
  return Outcome::success(kMsgEventDeleted);
}

}  // namespace qintara
