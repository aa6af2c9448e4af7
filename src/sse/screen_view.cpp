#include "sse/screen_view.h"

#include "engine/draft_clock.h"
#include "engine/equity_race.h"
#include "sse/members.h"
#include "sse/object_writer.h"
#include "game/journal.h"
#include "game/records_json.h"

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

Json screenDocument(const ServerContext& ctx, const Game& game, const std::vector<BoardItem>& board) {
  Json j;
  ObjectWriter w(j);
  w("appName", kAppName);
  w("className", game.className);
  w("year", game.year);
  w("half", game.half);
  w("periodLabel", periodLabelFor(game.year, game.half, game.rules.periodsPerYear));
  w("marketPhase", game.marketPhase);
  w("paused", game.paused);
  w("timerLabel", game.timerLabel);
  w("timerEndAt", game.timerEndAt);
  w("draftHeldRem", heldDraftSeconds(game));
  w("draftNames", draftNames(game));
  w("draftIdx", game.draftIdx);
  w("contracts", game.contracts);
  w("broadcast", game.broadcast);
  w("broadcastAt", game.broadcastAt);
  w("board", board);
  w("news", lastEntries(game.news, kScreenJournalLines));
  w("marketLog", lastEntries(game.marketLog, kScreenJournalLines));
  w("urls", ctx.studentUrls);
  w("screenView", game.screenView);
  // A key of its own: it changes only when a period's figures do, so a stream
  // that sends changed keys only sends it then.
  w("race", equityRace(game));
  w("version", game.version);
  return j;
}

std::string buildScreenPayload(const ServerContext& ctx, const Game& game, const std::vector<BoardItem>& board) {
  return toJSONText(screenDocument(ctx, game, board));
}

}  // namespace qintara
