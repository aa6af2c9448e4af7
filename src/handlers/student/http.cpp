/*
 * Every handler decodes and validates its body before taking the state lock, so a malformed
 * request never waits on it. Each vouches for the connection only after the lock's scope has
 * closed. Register and act decide from their outcome whether to mark the game changed, while the
 * seat list and the logs only read.
 */
#include "handlers/student/http.h"

#include <string>

#include "handlers/http_common.h"
#include "handlers/student/frame.h"
#include "handlers/student/logs.h"
#include "handlers/student/registration.h"
#include "handlers/student/requests.h"
#include "sse/query.h"

namespace qintara {
namespace {

// Passes the outcome's flag, message and extra keys unchanged into the reply envelope.
http::Response replyOutcome(const http::Incoming& in, const Outcome& outcome) {
  return reply(in, outcome.ok, outcome.msg, outcome.extra);
}

// The request showed a login token that holds a seat: its connection is a
// student's, and no longer counts against its address's anonymous
// connections (http/connections.h).
void vouchForConnection(const http::Incoming& in, std::string_view token) {
  if (in.connection) in.connection->vouch(token);
}

}  // namespace

http::Response handleRegister(ServerContext& ctx, const http::Incoming& in) {
  auto body = readJSON(in);
  if (!body) return reply(in, false, kMsgBadRequest);
  auto request = decodeRegisterRequest(*body);
  if (!request) return reply(in, false, kMsgBadRequest);
  // The peer key is taken before locking, and the registration limits are counted against this
  // key.
  const std::string peer = http::peerKey(in.peer).to_string();
  Outcome outcome;
  {
    StateLock locked(ctx.state);
    RegistrationEnv env{*ctx.clock, *ctx.random, ctx.defaultPin, ctx.registrationLimits, peer, in.isLoopbackPeer()};
    outcome = registerStudent(locked.game(), *request, env);
    // Only a success marks the game changed and refreshes the seats; a refusal leaves both as they
    // were.
    if (outcome.ok) {
      markChanged(ctx.state);
      refreshSeats(ctx.state);
    }
    // A wait that began shows in the teacher's console at once.
    if (ctx.registrationLimits.takeWaitsChanged()) ctx.state.broadcastPending = true;
  }
  // Every successful registration replies through tokenReply, so the key is present; the empty
  // default only matters for a reply without it.
  if (outcome.ok) vouchForConnection(in, outcome.extra.value("token", ""));
  return replyOutcome(in, outcome);
}

http::Response handleReloginSeats(ServerContext& ctx, const http::Incoming& in) {
  Json extra = Json::object();
  {
    StateLock locked(ctx.state);
    extra["companies"] = reloginSeats(locked.game());
  }
  return reply(in, true, "", extra);
}

http::Response handleAct(ServerContext& ctx, const http::Incoming& in) {
  auto body = readJSON(in);
  if (!body) return reply(in, false, kMsgBadRequest);
  auto request = decodeActionRequest(*body);
  if (!request) return reply(in, false, kMsgBadRequest);
  ActionResult result;
  bool seated = false;
  {
    StateLock locked(ctx.state);
    // Whether the token holds a seat is read from the table under the same lock and before the
    // action runs, so a refused action still vouches for a seated token.
    seated = ctx.state.seats->find(request->token) != nullptr;
    result = runStudentAction(locked.game(), *ctx.state.seats, *request, *ctx.clock);
    if (result.changed) markChanged(ctx.state);
  }
  if (seated) vouchForConnection(in, request->token);
  return replyOutcome(in, result.outcome);
}

http::Response handleStudentLogs(ServerContext& ctx, const http::Incoming& in) {
  std::string token = queryValue(in.query(), "token");
  Outcome outcome;
  bool seated = false;
  {
    StateLock locked(ctx.state);
    seated = ctx.state.seats->find(token) != nullptr;
    outcome = studentLogs(locked.game(), *ctx.state.seats, token);
  }
  if (seated) vouchForConnection(in, token);
  return replyOutcome(in, outcome);
}

}  // namespace qintara
