/*
 * Ratings live in one list on the game, with one entry per company, rater seat and rated seat,
 * found by a linear search. Teammates are derived from the company's member map on each call, so a
 * member who joins later shows up at once. GET reads the list under the lock. POST decodes before
 * locking, then checks the login, the open flag, the teammate and the stars before storing.
 */
#include "handlers/student/peer.h"

#include <algorithm>

#include "handlers/http_common.h"
#include "sse/query.h"
#include "game/stages.h"

namespace qintara {
namespace {

constexpr const char* kMsgNotLoggedIn = "登录状态已失效，请重新登录";
constexpr const char* kMsgClosed = "组内互评未开启或已关闭";
constexpr const char* kMsgNotTeammate = "只能为本公司的队友评分";
constexpr const char* kMsgBadStars = "评分须为 1～5 分";
constexpr const char* kMsgSaved = "已保存对队友的评分";

// The seats of the company's members other than `self`, in board order.
std::vector<Role> teammates(const Company& c, Role self) {
  std::vector<Role> seats;
  // A one-person company has no teammates, so its member lists nobody and every rating it sends is
  // refused.
  if (c.mode == CompanyMode::kSolo) return seats;
  for (Role role : kRoles)
    if (role != self && c.members.count(role)) seats.push_back(role);
  return seats;
}

// Returns end() when the pair has no rating yet.
std::vector<PeerRating>::iterator findRating(Game& game, int32_t companyId, Role rater, Role rated) {
  return std::find_if(game.peerRatings.begin(), game.peerRatings.end(), [&](const PeerRating& r) {
    return r.companyId == companyId && r.rater == rater && r.rated == rated;
  });
}

}  // namespace

Result<PeerRatingRequest> decodePeerRatingRequest(const Json& body) {
  PeerRatingRequest r;
  // A null body decodes to a request with default fields rather than to a failure.
  if (body.is_null()) return r;
  if (!body.is_object()) return Result<PeerRatingRequest>::failure("expected a JSON object");
  OptionalKeys keys(body);
  keys.read("token", r.token);
  std::string rated;
  keys.read("rated", rated);
  r.rated = enumOf<Role>(rated);
  keys.read("stars", r.stars);
  // Any key of the wrong type fails the whole request, and the failure names that key.
  if (!keys.ok()) return Result<PeerRatingRequest>::failure("key " + keys.failedKey() + ": wrong type");
  return r;
}

Outcome peerRatingsGiven(Game& game, const SeatTable& seats, std::string_view token) {
  auto found = findSeatByToken(game, seats, token);
  if (!found) return Outcome::refuse(kMsgNotLoggedIn);
  const Company& c = *found->company;
  Json list = Json::array();
  for (Role seat : teammates(c, found->seat)) {
    auto given = findRating(game, c.id, found->seat, seat);
    list.push_back({{"role", codeOf(seat)},
                    {"name", c.members.at(seat).name},
                    {"stars", given == game.peerRatings.end() ? 0 : given->stars}});
  }
  Json extra = Json::object();
  extra["open"] = game.peerRatingOpen;
  extra["teammates"] = std::move(list);
  return Outcome::success("ok", std::move(extra));
}

ActionResult ratePeer(Game& game, const SeatTable& seats, const PeerRatingRequest& request) {
  auto found = findSeatByToken(game, seats, request.token);
  if (!found) return {Outcome::refuse(kMsgNotLoggedIn), false};
  // Login is checked before the open flag, so a stale token is told to log in even while rating is
  // closed.
  if (!game.peerRatingOpen) return {Outcome::refuse(kMsgClosed), false};
  const Company& c = *found->company;
  const auto mates = teammates(c, found->seat);
  // teammates() leaves out the rater's own seat, so rating oneself, or a seat not held in the
  // company, fails here.
  if (std::find(mates.begin(), mates.end(), request.rated) == mates.end())
    return {Outcome::refuse(kMsgNotTeammate), false};
  if (request.stars < kMinStars || request.stars > kMaxStars) return {Outcome::refuse(kMsgBadStars), false};
  auto given = findRating(game, c.id, found->seat, request.rated);
  if (given != game.peerRatings.end()) {
    // An unchanged rating succeeds with changed false, so the game is not marked.
    if (given->stars == request.stars) return {Outcome::success(kMsgSaved), false};
    given->stars = request.stars;
  } else {
    game.peerRatings.push_back(PeerRating{c.id, found->seat, request.rated, request.stars});
  }
  return {Outcome::success(kMsgSaved), true};
}

http::Response handlePeerRating(ServerContext& ctx, const http::Incoming& in) {
  if (in.msg.method() == bhttp::verb::get) {
    const std::string token = queryValue(in.query(), "token");
    StateLock locked(ctx.state);
    Outcome out = peerRatingsGiven(locked.game(), *ctx.state.seats, token);
    return reply(in, out.ok, out.msg, out.extra);
  }
  auto body = readJSON(in);
  if (!body) return reply(in, false, kMsgBadRequest);
  auto request = decodePeerRatingRequest(*body);
  if (!request) return reply(in, false, kMsgBadRequest);
  StateLock locked(ctx.state);
  ActionResult result = ratePeer(locked.game(), *ctx.state.seats, *request);
  if (result.changed) markChanged(ctx.state);
  // The POST reply carries no extra keys, unlike the GET one.
  return reply(in, result.outcome.ok, result.outcome.msg);
}

}  // namespace qintara
