#include "sse/board.h"

#include <algorithm>
#include <unordered_map>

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

namespace {

// A changed row as the patch carries it: its id and the fields that changed
// (a company's equity and score, mostly), so that a class acting all at
// once costs a few numbers a row.
Json changedFields(const BoardItem& was, const BoardItem& row) {
  Json whole = row, old = was;
  Json changed;
  ObjectWriter w(changed);
  w("id", row.id);
  for (auto it = whole.begin(); it != whole.end(); ++it)
    if (old[it.key()] != it.value()) w(it.key().c_str(), it.value());
  return changed;
}

// The patch from `before` (version from) to `after` (version to).
Json boardPatch(const std::vector<BoardItem>& before, const std::vector<BoardItem>& after, uint64_t from,
                uint64_t to) {
  std::unordered_map<int32_t, const BoardItem*> previous;
  previous.reserve(before.size());
  for (const BoardItem& row : before) previous.emplace(row.id, &row);
  Json rows = Json::array();
  for (const BoardItem& row : after) {
    auto it = previous.find(row.id);
    if (it == previous.end())
      rows.push_back(row);
    else if (!(*it->second == row))
      rows.push_back(changedFields(*it->second, row));
  }
  const bool sameOrder = std::equal(before.begin(), before.end(), after.begin(), after.end(),
                                    [](const BoardItem& a, const BoardItem& b) { return a.id == b.id; });
  Json patch;
  ObjectWriter w(patch);
  w("from", from);
  w("to", to);
  w("rows", rows);
  if (!sameOrder) {
    Json order = Json::array();
    for (const BoardItem& row : after) order.push_back(row.id);
    w("order", order);
  }
  return patch;
}

}  // namespace

const KeyTextRef& StudentBoard::publish(const std::vector<BoardItem>& current, Clock::time_point now) {
  if (key_ && current == rows_) {
    heldBack_ = false;
    return key_;
  }
  if (key_ && now - publishedAt_ < interval_) {
    heldBack_ = true;
    return key_;
  }
  KeyPatch patch;
  if (key_) patch = {key_->hash(), keyJSON(kBoardPatchKey, boardPatch(rows_, current, version_, version_ + 1))};
  unpacedPatch_ = patch.text;
  version_ += 1;
  key_ = std::make_shared<const KeyText>("board", toJSONText(Json(current)), std::move(patch));
  rows_ = current;
  publishedAt_ = now;
  heldBack_ = false;
  return key_;
}

void StudentBoard::pace(size_t streams) {
  if (!unpacedPatch_) return;
  const std::string& deflated = unpacedPatch_->deflated();
  const uint64_t bytes = deflated.empty() ? unpacedPatch_->text().size() : deflated.size();
  unpacedPatch_ = nullptr;
  // Both factors bounded (2^30 bytes, 2^20 streams): the product stays far inside 64 bits.
  const uint64_t millis =
      std::min<uint64_t>(bytes, uint64_t{1} << 30) * std::min<uint64_t>(streams, uint64_t{1} << 20) * 1000 /
      kBytesPerSecond;
  interval_ = std::clamp<Clock::duration>(std::chrono::milliseconds(millis), kInterval, kLongestInterval);
}

}  // namespace qintara
