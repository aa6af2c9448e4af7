#include "handlers/student_http.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "handlers/http_common.h"
#include "handlers/student_frame.h"
#include "handlers/student_login_throttle.h"
#include "handlers/student_logs.h"
#include "handlers/student_registration.h"
#include "handlers/student_requests.h"

namespace qintara {
namespace {

// The re-login attempt counts of this process, used under the state lock.
LoginThrottle& loginThrottle() {
  static LoginThrottle throttle;
  return throttle;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query value with %XX and '+' decoded; a broken escape stays as written.
std::string decodeQueryValue(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '+') {
      out += ' ';
    } else if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

// The first value of the named query parameter, or empty.
std::string queryParam(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    size_t eq = pair.find('=');
    if (decodeQueryValue(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : decodeQueryValue(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

http::Response replyOutcome(const http::Incoming& in, const Outcome& outcome) {
  return reply(in, outcome.ok, outcome.msg, outcome.extra);
}

}  // namespace

http::Response handleRegister(ServerContext& ctx, const http::Incoming& in) {
  auto body = readJSON(in);
  if (!body) return reply(in, false, kMsgBadRequest);
  auto request = decodeRegisterRequest(*body);
  if (!request) return reply(in, false, kMsgBadRequest);
  std::lock_guard<std::mutex> guard(ctx.state.lock);
  RegistrationEnv env{*ctx.clock, *ctx.random, ctx.defaultPin, loginThrottle()};
  Outcome outcome = registerStudent(*ctx.state.game, *request, env);
  if (outcome.ok) markChanged(ctx.state);
  return replyOutcome(in, outcome);
}

http::Response handleAct(ServerContext& ctx, const http::Incoming& in) {
  auto body = readJSON(in);
  if (!body) return reply(in, false, kMsgBadRequest);
  auto request = decodeActionRequest(*body);
  if (!request) return reply(in, false, kMsgBadRequest);
  std::lock_guard<std::mutex> guard(ctx.state.lock);
  ActionResult result = runStudentAction(*ctx.state.game, *request, *ctx.clock);
  if (result.changed) markChanged(ctx.state);
  return replyOutcome(in, result.outcome);
}

http::Response handleStudentLogs(ServerContext& ctx, const http::Incoming& in) {
  std::string token = queryParam(in.query(), "token");
  std::lock_guard<std::mutex> guard(ctx.state.lock);
  return replyOutcome(in, studentLogs(*ctx.state.game, token));
}

}  // namespace qintara
