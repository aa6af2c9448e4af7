// The route table: every path the server answers, with its access rule.
#pragma once

#include <memory>

#include "http/server.h"
#include "server/server_context.h"

namespace qintara {

// Builds the routes. The context must outlive the router.
std::shared_ptr<http::Router> buildRouter(ServerContext& ctx);

}  // namespace qintara
