/*
 * Checks the QR code route: its SVG must encode the first student address, or the loopback address
 * with the server port when no student address is listed. One test calls serveQRCode directly on a
 * plain ServerContext. The other asks a live server with three methods and compares the body with
 * renderQRSVG of the address that server would choose.
 */
#include <gtest/gtest.h>

#include <string>

#include "handlers/pages/qr_route.h"
#include "platform/platform.h"
#include "qr/qr_svg.h"
#include "support/live_server.h"
#include "base/text.h"

namespace qintara {
namespace {

TEST(QRRoute, EncodesTheFirstStudentAddressOrTheLoopbackAddress) {
  ServerContext ctx;
  ctx.port = 8083;
  EXPECT_EQ(serveQRCode(ctx).body(), renderQRSVG("http://127.0.0.1:8083"));
  ctx.studentUrls = {"http://10.2.3.4:8083", "http://10.9.9.9:8083"};
  EXPECT_EQ(serveQRCode(ctx).body(), renderQRSVG("http://10.2.3.4:8083"));
}

TEST(QRRoute, LiveServerAnswersAnyMethodWithTheSvg) {
  testing::LiveServer server;
  // The server lists this machine's addresses the same way.
  const auto lan = platform::lanIPv4Addresses();
  const std::string expected = lan.empty() ? strf("http://127.0.0.1:%d", server.port())
                                           : strf("http://%s:%d", lan.front().c_str(), server.port());
  for (const std::string method : {"GET", "POST", "HEAD"}) {
    auto res = testing::httpRequest(server.port(), method, "/api/qr.svg?t=1700000000000");
    EXPECT_EQ(res.status, 200) << method;
    EXPECT_EQ(res.header("content-type"), "image/svg+xml; charset=utf-8") << method;
    EXPECT_EQ(res.header("cache-control"), "no-cache") << method;
    // A HEAD reply has no body, so only its status and headers are compared.
    if (method != "HEAD") {
      EXPECT_EQ(res.body, renderQRSVG(expected)) << method;
    }
  }
}

}  // namespace
}  // namespace qintara
