/*
 * Builds the teacher console's document from the game, one ObjectWriter key at a time.
 * teacherDocument computes the equity range once and passes it to companyRow for every company, so
 * each row's score is measured against the same highest and lowest equity. The class-wide keys
 * follow, with stageCounts and peerRatingProgress summing up the companies and their ratings. The
 * disk parts arrive ready-made in TeacherDiskParts, so nothing here reads files, and
 * buildTeacherPayload only turns the document into text.
 */
#include "sse/teacher_view.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "accounting/balance_sheet.h"
#include "engine/draft_clock.h"
#include "engine/score.h"
#include "sse/object_writer.h"
#include "sse/registration_waits.h"
#include "sse/rule_book.h"
#include "storage/storage.h"
#include "game/journal.h"
#include "game/records_json.h"
#include "game/stages.h"
#include "base/utf8_path.h"

namespace qintara {
namespace {

// How many of the latest news and market log entries the console shows.
constexpr size_t kTeacherJournalLines = 20;

// Registered companies (bankrupt ones included) per stage, by stage number.
Json stageCounts(const Game& game) {
  // The std::map gathers the counts in ascending stage order, and stages with no registered
  // company get no entry: two registered companies at stage 3 and one at stage 1 give "1":1 and
  // "3":2.
  std::map<int32_t, int32_t> counts;
  for (const Company& c : game.companies)
    if (c.registered) counts[c.stage] += 1;
  Json j = Json::object();
  for (const auto& [stage, n] : counts) j[std::to_string(stage)] = n;
  return j;
}

}  // namespace

std::vector<int32_t> availableSnapshots(const Company& c, const Game& game) {
  const bool marketIdle = game.marketPhase == MarketPhase::kIdle;
  std::vector<int32_t> stages;
  // While the market phase is not idle only the reporting stage passes, so a company with
  // financing and reporting snapshots lists both while the market is idle and only the reporting
  // stage otherwise.
  for (int32_t stage = kStageFinancing; stage <= kStageReporting; ++stage)
    if (c.snapshots.contains(stage) && (marketIdle || stage == kStageReporting)) stages.push_back(stage);
  return stages;
}

namespace {

// One company's row of the console, every key listed once.
Json companyRow(const Company& c, const Game& game, const OnlineCounts& online, EquityRange range) {
  Json j;
  ObjectWriter w(j);
  w("id", c.id);
  w("name", c.name);
  w("mode", c.mode);
  w("isAi", c.isAi);
  w("registered", c.registered);
  w("bankrupt", c.bankrupt);
  w("stage", c.stage);
  w("cash", c.cash);
  w("ar", totalAR(c));
  w("totalAssets", totalAssets(c));
  w("totalLiab", totalLiabilities(c));
  w("equity", equity(c));
  w("reportDone", c.reportDone);
  w("reportPassCnt", c.reportPassCnt);
  w("reportTotal", c.reportTotalCnt);
  w("taxFines", c.taxFines);
  // Scored against the class-wide range passed in, so the rows of one document stay comparable.
  w("score", computeCompanyScore(c, range.highest, range.lowest, game.rules));
  w("members", memberSummaries(c, online));
  w("availSnaps", availableSnapshots(c, game));
  // The draft time the teacher gave the company, and what it comes to per turn.
  const DraftTime* draftTime = findDraftTime(game, c.id);
  w("draftTurnSec", draftTurnSeconds(game, c.id));
  w("draftTimeFactor", draftTime ? std::max(draftTime->factor, 1) : 1);
  w("draftExtraSec", draftTime ? draftTime->extraSec : 0);
  w("draftHeld", draftTime && draftTime->held);
  return j;
}

// Peer ratings given, of those the seated team mates can give one another.
Json peerRatingProgress(const Game& game) {
  // expected counts ordered pairs among seated members of trio companies only: a trio with 3
  // seated members allows 3 * 2 = 6 ratings, one with a single member allows none.
  int64_t expected = 0, given = 0;
  // Indexes the trio companies by id so that each rating finds its team in one lookup.
  std::unordered_map<int32_t, const Company*> teams;
  for (const Company& c : game.companies) {
    if (c.mode != CompanyMode::kTrio) continue;
    const int64_t seated = static_cast<int64_t>(c.members.size());
    expected += seated * (seated - 1);
    teams.emplace(c.id, &c);
  }
  for (const PeerRating& r : game.peerRatings) {
    auto team = teams.find(r.companyId);
    // Self-ratings and ratings naming a company that is not in trio mode are skipped; the
    // membership check then drops ratings from or for someone not seated now, so only ratings
    // between current members count.
    if (team == teams.end() || r.rater == r.rated) continue;
    const auto& members = team->second->members;
    if (members.count(r.rater) && members.count(r.rated)) ++given;
  }
  return {{"open", game.peerRatingOpen}, {"given", given}, {"expected", expected}};
}

}  // namespace

Json teacherDocument(const ServerContext& ctx, const Game& game, const OnlineCounts& online,
                     const TeacherDiskParts& disk) {
  const EquityRange range = equityRange(game);
  Json companies = Json::array();
  for (const Company& c : game.companies) companies.push_back(companyRow(c, game, online, range));

  Json j;
  ObjectWriter w(j);
  w("appName", kAppName);
  w("appVersion", kAppVersion);
  w("csrf", ctx.teacherToken);
  w("cDriveWarn", ctx.dataDirOnC);
  w("dataDir", pathToUtf8(ctx.dataDir));
  w("saveError", saveErrorText(ctx));
  // Callers that pass empty disk parts, as ViewBatch does, overwrite this key and the classes,
  // slots and slotsNote keys afterwards.
  w("loadNotice", disk.notice);
  w("classId", game.classId);
  w("className", game.className);
  w("classes", disk.classes);
  w("year", game.year);
  w("half", game.half);
  w("periodLabel", periodLabelFor(game.year, game.half, game.rules.periodsPerYear));
  w("groupMode", game.groupMode);
  w("marketPhase", game.marketPhase);
  w("paused", game.paused);
  w("rules", game.rules);
  w("ruleBook", ruleBookJSON(game.rules));
  w("customEvents", game.customEvents);
  w("rosterCount", game.roster.size());
  w("forecast", game.forecast);
  w("contracts", game.contracts);
  w("draftOrder", game.draftOrder);
  w("draftIdx", game.draftIdx);
  w("timerLabel", game.timerLabel);
  w("timerEndAt", game.timerEndAt);
  w("draftHeldRem", heldDraftSeconds(game));
  w("stageCounts", stageCounts(game));
  w("companies", std::move(companies));
  w("news", lastEntries(game.news, kTeacherJournalLines));
  w("marketLog", lastEntries(game.marketLog, kTeacherJournalLines));
  w("urls", ctx.studentUrls);
  w("slots", disk.slots);
  w("slotsNote", disk.slotsNote);
  w("screenView", game.screenView);
  w("peerRating", peerRatingProgress(game));
  w("gradeWeights", weightsInForce(game.gradeWeights));
  // The clock's current time in nanoseconds is what the registration waits are measured from.
  w("waits", registrationWaitsJSON(ctx.registrationLimits, game, ctx.clock->unixNanos()));
  w("version", game.version);
  return j;
}

std::string buildTeacherPayload(const ServerContext& ctx, const Game& game, const OnlineCounts& online,
                                const TeacherDiskParts& disk) {
  return toJSONText(teacherDocument(ctx, game, online, disk));
}

}  // namespace qintara
