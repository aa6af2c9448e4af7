#include "sse/teacher_view.h"

#include <map>

#include "accounting/balance_sheet.h"
#include "engine/score.h"
#include "types/journal.h"
#include "types/records_json.h"
#include "types/stages.h"

namespace qintara {
namespace {

constexpr size_t kTeacherJournalLines = 20;

// Registered companies (bankrupt ones included) per stage, by stage number.
Json stageCounts(const Game& game) {
  std::map<int32_t, int32_t> counts;
  for (const Company& c : game.companies)
    if (c.registered) counts[c.stage] += 1;
  Json j = Json::object();
  for (const auto& [stage, n] : counts) j[std::to_string(stage)] = n;
  return j;
}

// The path as UTF-8 text, whatever the system's narrow encoding.
std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

void to_json(Json& j, const TeacherCompanySummary& s) {
  j = Json::object();
  j["id"] = s.id;
  j["name"] = s.name;
  j["mode"] = s.mode;
  j["isAi"] = s.isAi;
  j["registered"] = s.registered;
  j["bankrupt"] = s.bankrupt;
  j["stage"] = s.stage;
  j["cash"] = s.cash;
  j["ar"] = s.ar;
  j["totalAssets"] = s.totalAssets;
  j["totalLiab"] = s.totalLiab;
  j["equity"] = s.equity;
  j["reportDone"] = s.reportDone;
  j["reportPassCnt"] = s.reportPassCnt;
  j["reportTotal"] = s.reportTotal;
  j["taxFines"] = s.taxFines;
  j["score"] = s.score;
  j["members"] = s.members;
  j["availSnaps"] = s.availSnaps;
}

std::vector<int32_t> availableSnapshots(const Company& c, const Game& game) {
  const bool marketIdle = game.marketPhase == "idle";
  std::vector<int32_t> stages;
  for (int32_t stage = kStageFinancing; stage <= kStageReporting; ++stage)
    if (c.snapshots.count(stage) && (marketIdle || stage == kStageReporting)) stages.push_back(stage);
  return stages;
}

std::string buildTeacherPayload(const ServerContext& ctx, const Game& game, const OnlineCounts& online,
                                const std::vector<SaveSlot>& slots, const std::vector<ClassMeta>& classes) {
  const EquityRange range = equityRange(game);
  Json companies = Json::array();
  for (const Company& c : game.companies) {
    TeacherCompanySummary s;
    s.id = c.id;
    s.name = c.name;
    s.mode = c.mode;
    s.isAi = c.isAi;
    s.registered = c.registered;
    s.bankrupt = c.bankrupt;
    s.stage = c.stage;
    s.cash = c.cash;
    s.ar = totalAR(c);
    s.totalAssets = totalAssets(c);
    s.totalLiab = totalLiabilities(c);
    s.equity = equity(c);
    s.reportDone = c.reportDone;
    s.reportPassCnt = c.reportPassCnt;
    s.reportTotal = c.reportTotalCnt;
    s.taxFines = c.taxFines;
    s.score = computeCompanyScore(c, range.highest, range.lowest, game.rules);
    s.members = memberSummaries(c, online);
    s.availSnaps = availableSnapshots(c, game);
    companies.push_back(s);
  }

  Json j = Json::object();
  j["appName"] = kAppName;
  j["appVersion"] = kAppVersion;
  j["csrf"] = ctx.teacherToken;
  j["cDriveWarn"] = ctx.dataDirOnC;
  j["dataDir"] = pathText(ctx.dataDir);
  j["classId"] = game.classId;
  j["className"] = game.className;
  j["classes"] = classes;
  j["year"] = game.year;
  j["half"] = game.half;
  j["periodLabel"] = periodLabelFor(game.year, game.half, game.rules.periodsPerYear);
  j["groupMode"] = game.groupMode;
  j["marketPhase"] = game.marketPhase;
  j["paused"] = game.paused;
  j["rules"] = game.rules;
  j["customEvents"] = game.customEvents;
  j["rosterCount"] = game.roster.size();
  j["forecast"] = game.forecast;
  j["contracts"] = game.contracts;
  j["draftOrder"] = game.draftOrder;
  j["draftIdx"] = game.draftIdx;
  j["timerLabel"] = game.timerLabel;
  j["timerEndAt"] = game.timerEndAt;
  j["stageCounts"] = stageCounts(game);
  j["companies"] = std::move(companies);
  j["news"] = lastEntries(game.news, kTeacherJournalLines);
  j["marketLog"] = lastEntries(game.marketLog, kTeacherJournalLines);
  j["urls"] = ctx.studentUrls;
  j["slots"] = slots;
  j["version"] = game.version;
  return toJsonText(j);
}

}  // namespace qintara
