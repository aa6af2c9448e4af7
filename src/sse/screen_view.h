// The classroom screen's document: calendar, countdown, draft, contracts,
// notice, leaderboard and the latest news for the projector.
#pragma once

#include <string>
#include <vector>

#include "sse/board.h"
#include "base/json.h"
#include "game/records.h"
#include "server/server_context.h"

namespace qintara {

// The screen document with the board already built for this moment; the
// student addresses come from the context.
Json screenDocument(const ServerContext& ctx, const Game& game, const std::vector<BoardItem>& board);
// Its JSON text.
std::string buildScreenPayload(const ServerContext& ctx, const Game& game, const std::vector<BoardItem>& board);

}  // namespace qintara
