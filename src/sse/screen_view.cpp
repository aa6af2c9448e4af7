#include "sse/screen_view.h"

#include "sse/members.h"
#include "types/journal.h"
#include "types/records_json.h"

namespace qintara {
namespace {

constexpr size_t kScreenJournalLines = 15;

// Names of the companies in draft order; ids that match no company are left out.
std::vector<std::string> draftNames(const Game& game) {
  std::vector<std::string> names;
  for (int32_t id : game.draftOrder)
    if (const Company* c = game.findCompany(id)) names.push_back(c->name);
  return names;
}

}  // namespace

std::string buildScreenPayload(const ServerContext& ctx, const Game& game, const std::vector<BoardItem>& board) {
  Json j = Json::object();
  j["appName"] = kAppName;
  j["className"] = game.className;
  j["year"] = game.year;
  j["half"] = game.half;
  j["periodLabel"] = periodLabelFor(game.year, game.half, game.rules.periodsPerYear);
  j["marketPhase"] = game.marketPhase;
  j["paused"] = game.paused;
  j["timerLabel"] = game.timerLabel;
  j["timerEndAt"] = game.timerEndAt;
  j["draftNames"] = draftNames(game);
  j["draftIdx"] = game.draftIdx;
  j["contracts"] = game.contracts;
  j["broadcast"] = game.broadcast;
  j["broadcastAt"] = game.broadcastAt;
  j["board"] = board;
  j["news"] = lastEntries(game.news, kScreenJournalLines);
  j["marketLog"] = lastEntries(game.marketLog, kScreenJournalLines);
  j["urls"] = ctx.studentUrls;
  j["version"] = game.version;
  return toJsonText(j);
}

}  // namespace qintara
