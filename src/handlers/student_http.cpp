/*
 * HTTP handlers for the student endpoints. Each handler parses and decodes the body before it
 * takes the state lock, then calls into the game under the lock. The state is marked changed only
 * when the call reports success or a change.
 */
#include "handlers/student_http.h"

#include <string>

#include "handlers/http_common.h"
#include "handlers/student_frame.h"
#include "handlers/student_logs.h"
#include "handlers/student_registration.h"
#include "handlers/student_requests.h"
#include "sse/query.h"

namespace qintara {
namespace {

http::Response replyOutcome(const http::Incoming& in, const Outcome& outcome) {
  return reply(in, outcome.ok, outcome.msg, outcome.extra);
}

}  // namespace

http::Response handleRegister(ServerContext& ctx, const http::Incoming& in) {
  auto body = readJSON(in);
  // Unreadable JSON and a failed decode both get the same bad-request reply.
  if (!body) return reply(in, false, kMsgBadRequest);
  auto request = decodeRegisterRequest(*body);
  if (!request) return reply(in, false, kMsgBadRequest);
  // The sender's key is worked out before locking, and the registration limits count it.
  const std::string peer = http::peerKey(in.peer).to_string();
  StateLock locked(ctx.state);
  RegistrationEnv env{*ctx.clock, *ctx.random, ctx.defaultPin, ctx.registrationLimits, peer, in.isLoopbackPeer()};
  Outcome outcome = registerStudent(ctx.state.game(), *request, env);
  // A refusal leaves the game unchanged, so only a success marks the state changed and refreshes
  // the seats.
  if (outcome.ok) {
    markChanged(ctx.state);
    refreshSeats(ctx.state);
  }
  return replyOutcome(in, outcome);
}

http::Response handleReloginSeats(ServerContext& ctx, const http::Incoming& in) {
  Json extra = Json::object();
  {
    StateLock locked(ctx.state);
    extra["companies"] = reloginSeats(ctx.state.game());
  }
  return reply(in, true, "", extra);
}

http::Response handleAct(ServerContext& ctx, const http::Incoming& in) {
  auto body = readJSON(in);
  if (!body) return reply(in, false, kMsgBadRequest);
  auto request = decodeActionRequest(*body);
  if (!request) return reply(in, false, kMsgBadRequest);
  StateLock locked(ctx.state);
  ActionResult result = runStudentAction(ctx.state.game(), *ctx.state.seats, *request, *ctx.clock);
  // The action reports whether it changed the game, and only then is the state marked changed.
  if (result.changed) markChanged(ctx.state);
  return replyOutcome(in, result.outcome);
}

http::Response handleStudentLogs(ServerContext& ctx, const http::Incoming& in) {
  // The token comes from the query string, not from a body.
  std::string token = queryValue(in.query(), "token");
  StateLock locked(ctx.state);
  return replyOutcome(in, studentLogs(ctx.state.game(), *ctx.state.seats, token));
}

}  // namespace qintara
