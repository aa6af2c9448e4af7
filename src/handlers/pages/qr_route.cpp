/*
 * Renders the context's primary student URL as an SVG QR code, answered with status 200 and
 * no-cache.
 */
#include "handlers/pages/qr_route.h"

#include "qr/qr_svg.h"

namespace qintara {

http::Response serveQRCode(const ServerContext& ctx) {
  http::Response res{bhttp::status::ok, 11};
  res.set(bhttp::field::content_type, "image/svg+xml; charset=utf-8");
  res.set(bhttp::field::cache_control, "no-cache");
  res.body() = renderQRSVG(ctx.primaryStudentUrl());
  return res;
}

}  // namespace qintara
