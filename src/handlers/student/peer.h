// Peer rating inside a company: while the teacher has it open, each member of
// a company with team mates rates every team mate 1 to 5, one rating per
// pair, changeable until the teacher closes it. A student sees only the
// ratings they gave, never those they received.
#pragma once

#include <string>
#include <string_view>

#include "handlers/student/frame.h"
#include "http/server.h"
#include "base/json.h"
#include "base/result.h"
#include "server/server_context.h"

namespace qintara {

// Body of POST /api/peer.
struct PeerRatingRequest {
  std::string token;
  Role rated = Role::kNone;  // the team mate's seat; a text naming none reads as kNone
  int32_t stars = 0;
};
Result<PeerRatingRequest> decodePeerRatingRequest(const Json& body);

// The member's team mates with the stars given to each (0: not yet), and
// whether rating is open: keys "open" and "teammates" [{role, name, stars}].
Outcome peerRatingsGiven(Game& game, const SeatTable& seats, std::string_view token);
// Stores the member's rating of a team mate, replacing an earlier one.
ActionResult ratePeer(Game& game, const SeatTable& seats, const PeerRatingRequest& request);

// /api/peer: GET ?token= lists, POST rates.
http::Response handlePeerRating(ServerContext& ctx, const http::Incoming& in);

}  // namespace qintara
