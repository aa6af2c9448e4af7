// The classroom screen's document: calendar, countdown, draft, contracts,
// notice, leaderboard and the latest news for the projector.
#pragma once

#include <string>
#include <vector>

#include "sse/board.h"
#include "types/json.h"
#include "types/records.h"
#include "types/server_context.h"

namespace qintara {

// The screen document with the board already built for this moment; the
// student addresses come from the context. Requires the state lock.
Json screenDocument(const ServerContext& ctx, const Game& game, const std::vector<BoardItem>& board);
// Its JSON text. Requires the state lock.
std::string buildScreenPayload(const ServerContext& ctx, const Game& game, const std::vector<BoardItem>& board);

}  // namespace qintara
