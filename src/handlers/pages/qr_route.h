// GET /api/qr.svg: the QR code of the student address, for the teacher
// console, the classroom screen and the desktop launcher's reachability probe.
#pragma once

#include "http/server.h"
#include "server/server_context.h"

namespace qintara {

// The SVG of the first student address (the loopback address with the
// listening port when there is none). Any method; the query is ignored.
http::Response serveQRCode(const ServerContext& ctx);

}  // namespace qintara
