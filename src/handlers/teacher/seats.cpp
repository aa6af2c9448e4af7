// Seats of the class: removing a company (repairing the contract draft around
// it), adding AI rivals, and the teacher's demonstration company.
#include <algorithm>
#include <climits>
#include <string_view>

#include "engine/admission.h"
#include "engine/ai.h"
#include "engine/draft.h"
#include "engine/new_game.h"
#include "engine/period.h"
#include "handlers/teacher/commands.h"
#include "platform/pin_hash.h"
#include "game/stages.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgKicked = "已移除该公司并同步清理队列";
constexpr const char* kAINameFormat = "AI竞品企业%02d";
constexpr const char* kAIMotto = "系统智能对手";
constexpr const char* kAIMemberName = "AI机器人";
constexpr const char* kMsgAIAdded = "已添加 %d 家 AI 电脑对手";
constexpr const char* kDemoCompanyName = "示范体验企业";
constexpr const char* kDemoMotto = "一键试课体验号";
constexpr const char* kDemoMemberName = "体验教师";
constexpr const char* kMsgDemoReady = "一键模拟演示环境已就绪，正在打开学生体验视角";
constexpr const char* kMsgIdsExhausted = "企业编号已用尽，无法再添加企业";

constexpr int kMaxAIPerCommand = 5;
constexpr int kDemoAICompanies = 3;

// Whether count more companies can get ids without passing the 32-bit range
// (only a hand-edited class file comes near it).
bool idsLeft(const Game& g, int64_t count) { return int64_t{g.nextId} + count <= INT32_MAX; }

// Seats a new solo company with its CEO at the end of the company list, under
// the game's next id, at the stage it starts from.
void seatCompany(Game& g, const Clock& clock, std::string_view name, std::string_view motto, bool isAi,
                 Member ceo) {
  Company co = newCompany(g.nextId, CompanyMode::kSolo, name, motto, g.rules);
  co.isAi = isAi;
  co.registered = true;
  ceo.role = Role::kCEO;
  co.members[Role::kCEO] = std::move(ceo);
  const FirstPeriod start = admitToPeriodCycle(g, co);
  g.nextId += 1;
  g.companies.push_back(std::move(co));
  if (start == FirstPeriod::kNextPeriod) announceStartNextPeriod(g, g.companies.back(), clock);
}

void seatAICompany(ServerContext& ctx) REQUIRES(ctx.state.mutex) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  Member ceo;
  ceo.name = kAIMemberName;
  ceo.token = "ai_" + randHex(*ctx.random, 6);
  seatCompany(g, *ctx.clock, strf(kAINameFormat, g.nextId), kAIMotto, true, std::move(ceo));
}

// Takes the removed company out of the draft order and keeps the turn with
// the company that held it, or hands it on when the removed one held it.
void repairDraft(Game& g, int32_t removedId, const Clock& clock) {
  if (g.draftOrder.empty()) return;
  const bool wasCurrent = g.marketPhase == MarketPhase::kDraft && g.draftIdx >= 0 &&
                          g.draftIdx < static_cast<int32_t>(g.draftOrder.size()) &&
                          g.draftOrder[g.draftIdx] == removedId;
  int32_t before = 0;
  std::vector<int32_t> order;
  for (size_t i = 0; i < g.draftOrder.size(); ++i) {
    if (g.draftOrder[i] != removedId) {
      order.push_back(g.draftOrder[i]);
    } else if (static_cast<int64_t>(i) < g.draftIdx) {
      ++before;
    }
  }
  g.draftOrder = std::move(order);
  g.draftIdx = std::max(0, g.draftIdx - before);
  if (g.marketPhase != MarketPhase::kDraft) return;
  if (g.draftIdx >= static_cast<int32_t>(g.draftOrder.size())) {
    g.marketPhase = MarketPhase::kBidding;
    g.timerLabel.clear();
    g.timerEndAt = 0;
    runAIBids(g, clock);
  } else if (wasCurrent) {
    resetDraftTimer(g, clock);
    runAIDraftIfCurrent(g, clock);
  }
}

}  // namespace

Outcome cmdKick(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  std::erase_if(g.companies, [&](const Company& co) { return co.id == c.compId; });
  std::erase_if(g.peerRatings, [&](const PeerRating& r) { return r.companyId == c.compId; });
  repairDraft(g, c.compId, *ctx.clock);
  return Outcome::success(kMsgKicked);
}

Outcome cmdAddAI(ServerContext& ctx, const TeacherCommand& c) {
  const int count = std::clamp(c.n, 1, kMaxAIPerCommand);
  if (!idsLeft(GameUnderLock::of(ctx.state).game(), count)) return Outcome::refuse(kMsgIdsExhausted);
  for (int i = 0; i < count; ++i) seatAICompany(ctx);
  return Outcome::success(strf(kMsgAIAdded, count));
}

Outcome cmdDemoSetup(ServerContext& ctx, const TeacherCommand&) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  if (!idsLeft(g, 1 + kDemoAICompanies)) return Outcome::refuse(kMsgIdsExhausted);
  std::string token;
  auto demo = std::find_if(g.companies.begin(), g.companies.end(),
                           [](const Company& co) { return co.name == kDemoCompanyName && !co.isAi; });
  if (demo != g.companies.end()) {
    auto ceo = demo->members.find(Role::kCEO);
    if (ceo != demo->members.end()) token = ceo->second.token;
  } else {
    token = randHex(*ctx.random, 12);
    Member ceo;
    ceo.name = kDemoMemberName;
    ceo.pin = hashPin(ctx.defaultPin, *ctx.random);
    ceo.token = token;
    seatCompany(g, *ctx.clock, kDemoCompanyName, kDemoMotto, false, std::move(ceo));
  }
  auto aiCount = std::count_if(g.companies.begin(), g.companies.end(), [](const Company& co) { return co.isAi; });
  for (; aiCount < kDemoAICompanies; ++aiCount) seatAICompany(ctx);
  if (g.year == 0) startNextPeriod(g, *ctx.clock);
  Json extra = Json::object();
  extra["demoToken"] = token;
  return Outcome::success(kMsgDemoReady, std::move(extra));
}

}  // namespace qintara
