// What every handler shares: reading JSON bodies, the reply envelope with its
// optional gzip, cleaning user text, and the teacher-side access rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/server.h"
#include "base/json.h"
#include "server/server_context.h"

namespace qintara {

inline constexpr const char* kMsgBadRequest = "请求格式错误";
inline constexpr size_t kMaxJSONBody = http::kMaxBodyBytes;

// Decodes the JSON body of a POST request (first 256 KiB, first value).
// Fails with "method" for other methods.
Result<Json> readJSON(const http::Incoming& in);

// Writes the value as JSON (gzip when the client accepts it), status 200.
http::Response writeJSON(const http::Incoming& in, const Json& value);
// The reply envelope {"ok", "msg", extra keys...}.
http::Response reply(const http::Incoming& in, bool ok, std::string_view msg, const Json& extra = Json::object());
// The envelope as a JSON value, for callers that add keys in order.
Json envelope(bool ok, std::string_view msg);

// Trims, drops control characters, quotes, angle brackets, backslash and
// backquote, and cuts to `limit` code points (no limit when limit <= 0).
std::string cleanText(std::string_view text, int limit);

// The request comes from the teacher machine: a loopback peer whose Host
// header names this machine (http/local_request.h).
bool isLocal(const ServerContext& ctx, const http::Incoming& in);
// Wraps a handler: other computers, and pages that reach this machine under
// another host name, get 403.
http::Handler localOnly(const ServerContext& ctx, http::Handler handler);
// Wraps a handler in localOnly and checks Origin and X-CSRF-Token on POST
// against the context's teacher token.
http::Handler teacherAuth(const ServerContext& ctx, http::Handler handler);
// One built-in page with its headers, or 500 "页面丢失" when it is missing.
http::Response serveHTML(const std::optional<std::string_view>& page);

}  // namespace qintara
