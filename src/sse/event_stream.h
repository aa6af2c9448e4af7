// GET /events: one long-lived event stream per open page. The stream sends
// the page's whole view as one message, then the newest view after every
// change, and a heartbeat comment every 15 seconds, until the client leaves.
// A client that accepts gzip gets the same text as one gzip body.
#pragma once

#include <string_view>

#include "http/server.h"
#include "sse/subscribers.h"
#include "server/server_context.h"

namespace qintara {

// "teacher" and "screen" only for a request from this machine (a loopback
// peer naming this machine in its Host header); everything else, including
// those roles asked from another computer, is a student stream.
StreamRole chooseRole(std::string_view asked, bool localRequest);

// The stream route. The context and the hub must outlive every stream.
http::StreamHandler eventStreamHandler(ServerContext& ctx, EventHub& hub);

}  // namespace qintara
