// The built-in pages as served.
#pragma once

#include "http/server.h"
#include "server/server_context.h"
#include "web/pages.h"

namespace qintara {

// A built-in page with the server's default PIN filled in where the page
// holds the placeholder "{{DEFAULT_PIN}}".
http::Response servePage(const ServerContext& ctx, std::string_view fileName);

}  // namespace qintara
