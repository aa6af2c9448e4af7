/*
 * Shared helpers for the HTTP handlers: reading a JSON request body, writing JSON replies with an
 * ok/msg envelope and optional gzip, cleaning user text, and guards for teacher console routes.
 * teacherAuth builds on localOnly, so a route wrapped by it first rejects any request that is not
 * from the machine itself and then checks origin and token on POSTs. Both guards keep references
 * into ServerContext, which must outlive the handlers they return.
 */
#include "handlers/http_common.h"

#include <algorithm>

#include "http/local_request.h"
#include "base/deflate.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgLocalOnly = "教师控制台仅允许在教师机本机打开";
constexpr const char* kMsgBadOrigin = "非法来源请求";
constexpr const char* kMsgBadCsrf = "教师会话校验失败，请刷新页面后重试";
constexpr const char* kMsgPageMissing = "页面丢失";

std::u32string decodeAll(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) out += decodeUtf8(text, i);
  return out;
}

void trimSpaces(std::u32string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && isUnicodeSpace(s[begin])) ++begin;
  while (end > begin && isUnicodeSpace(s[end - 1])) --end;
  s = s.substr(begin, end - begin);
}

}  // namespace

Result<Json> readJSON(const http::Incoming& in) {
  // Only POST carries a body here; any other method fails with "method".
  if (in.msg.method() != bhttp::verb::post) return Result<Json>::failure("method");
  std::string_view body = in.msg.body();
  // An over-long body is cut rather than refused. Only the first JSON value in what remains is
  // parsed.
  if (body.size() > kMaxJSONBody) body = body.substr(0, kMaxJSONBody);
  return parseFirstJSONValue(body);
}

http::Response writeJSON(const http::Incoming& in, const Json& value) {
  // 11 is HTTP/1.1.
  http::Response res{bhttp::status::ok, 11};
  res.set(bhttp::field::content_type, "application/json; charset=utf-8");
  std::string text = toJSONText(value);
  text += '\n';
  if (in.acceptsGzip()) {
    // Without memory to compress, the reply goes out as it is.
    auto compressed = deflateBytes(text, DeflateForm::gzipMember);
    if (compressed) {
      res.set(bhttp::field::content_encoding, "gzip");
      text = std::move(*compressed);
    }
  }
  res.body() = std::move(text);
  return res;
}

Json envelope(bool ok, std::string_view msg) {
  Json j = Json::object();
  j["ok"] = ok;
  j["msg"] = msg;
  return j;
}

http::Response reply(const http::Incoming& in, bool ok, std::string_view msg, const Json& extra) {
  Json j = envelope(ok, msg);
  // Keys in `extra` are copied after the envelope, so an extra "ok" or "msg" replaces the
  // envelope's own value.
  for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  return writeJSON(in, j);
}

std::string cleanText(std::string_view text, int limit) {
  std::u32string chars = decodeAll(text);
  trimSpaces(chars);
  std::u32string kept;
  for (char32_t c : chars) {
    // Drops control characters and the quote, angle bracket, backslash and backtick characters.
    // `limit` counts code points, and a limit of zero or less means no limit.
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`') continue;
    kept += c;
    if (limit > 0 && kept.size() >= static_cast<size_t>(limit)) break;
  }
  // The second trim removes spaces that the cut or the dropped characters left at the end. For
  // example, "  <a> b  " with limit 2 keeps "a " and returns "a".
  trimSpaces(kept);
  std::string out;
  for (char32_t c : kept) appendUtf8(out, c);
  return out;
}

bool isLocal(const ServerContext& ctx, const http::Incoming& in) {
  return http::isLocalRequest(in, ctx.ownAddresses);
}

http::Handler localOnly(const ServerContext& ctx, http::Handler handler) {
  // `ctx` is captured by reference, so the context must outlive the handler.
  return [&ctx, handler = std::move(handler)](const http::Incoming& in) {
    if (!isLocal(ctx, in)) return http::plainText(bhttp::status::forbidden, kMsgLocalOnly);
    return handler(in);
  };
}

http::Handler teacherAuth(const ServerContext& ctx, http::Handler handler) {
  const std::string& teacherToken = ctx.teacherToken;
  return localOnly(ctx, [&teacherToken, handler = std::move(handler)](const http::Incoming& in) {
    // Only POSTs are checked, so GET pages load without the token. A missing Origin header is
    // allowed, but any other origin must be a local http address.
    if (in.msg.method() == bhttp::verb::post) {
      std::string_view origin = in.header(bhttp::field::origin);
      if (!origin.empty() && !origin.starts_with("http://127.0.0.1:") && !origin.starts_with("http://localhost:"))
        return http::plainText(bhttp::status::forbidden, kMsgBadOrigin);
      // A token mismatch gets a JSON envelope with ok false rather than a 403, so the console can
      // show the message.
      if (!constantTimeEquals(in.header("X-CSRF-Token"), teacherToken))
        return reply(in, false, kMsgBadCsrf);
    }
    return handler(in);
  });
}

http::Response serveHTML(const std::optional<std::string_view>& page) {
  // A page that was not found gives a 500 with plain text.
  if (!page) return http::plainText(bhttp::status::internal_server_error, kMsgPageMissing);
  http::Response res{bhttp::status::ok, 11};
  res.set(bhttp::field::content_type, "text/html; charset=utf-8");
  res.set("X-Content-Type-Options", "nosniff");
  res.body() = std::string(*page);
  return res;
}

}  // namespace qintara
