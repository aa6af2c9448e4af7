#include "sse/board.h"

#include <algorithm>

#include "accounting/balance_sheet.h"
#include "engine/engine_common.h"
#include "engine/score.h"
#include "sse/object_writer.h"
#include "game/records_json.h"

namespace qintara {

void to_json(Json& j, const BoardItem& b) {
  ObjectWriter w(j);
  w("id", b.id);
  w("name", b.name);
  w("mode", b.mode);
  w("isAi", b.isAi);
  w("bankrupt", b.bankrupt);
  w("stage", b.stage);
  w("adSpend", b.adSpend);
  w("equity", b.equity);
  w("score", b.score);
}

std::vector<BoardItem> buildBoard(const Game& game, int32_t highestEquity, int32_t lowestEquity) {
  const bool marketIdle = game.marketPhase == MarketPhase::kIdle;
  std::vector<BoardItem> board;
  for (const Company& c : game.companies) {
    if (!c.registered) continue;
    // A company that sits out the open period spends nothing on its market;
    // what it holds is an earlier period's advertising.
    const int32_t adSpend = marketIdle || sitsOutOpenPeriod(game, c) ? 0 : c.adSpend;
    board.push_back({c.id, c.name, c.mode, c.isAi, c.bankrupt, c.stage, adSpend, equity(c),
                     computeCompanyScore(c, highestEquity, lowestEquity, game.rules)});
  }
  std::stable_sort(board.begin(), board.end(),
                   [](const BoardItem& a, const BoardItem& b) { return a.equity > b.equity; });
  return board;
}

}  // namespace qintara
