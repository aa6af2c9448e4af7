// Requests from another computer, for real (support/remote_host.h).
#include <gtest/gtest.h>

#include "support/live_server.h"
#include "support/remote_host.h"

namespace qintara::testing {
namespace {

TEST(RemoteAccess, OtherComputersGetTheStudentSideOnly) {
  RemoteHost remote;
  if (!remote.ready() || commandOutput("command -v curl").empty())
    GTEST_SKIP() << "network namespaces or curl not available (needs root and iproute2)";
  LiveServer server;
  const std::string base = "http://" + remote.serverIp() + ":" + std::to_string(server.port());

  EXPECT_EQ(remote.curl(base + "/api/health"),
            "{\"ok\":true,\"app\":\"局域网Qintara教学仿真软件\",\"version\":\"V2.0\"}\n\n200");
  EXPECT_EQ(remote.curl(base + "/teacher"), "教师控制台仅允许在教师机本机打开\n\n403");
  EXPECT_EQ(remote.curl(base + "/screen"), "教师控制台仅允许在教师机本机打开\n\n403");
  EXPECT_EQ(remote.curl("-X POST -H 'Origin: http://127.0.0.1:1' -d '{}' " + base + "/api/teacher"),
            "教师控制台仅允许在教师机本机打开\n\n403");
  EXPECT_EQ(remote.curl(base + "/api/export.csv"), "教师控制台仅允许在教师机本机打开\n\n403");
  EXPECT_EQ(remote.curl(base + "/teacher/debrief"), "教师控制台仅允许在教师机本机打开\n\n403");
  EXPECT_EQ(remote.curl(base + "/api/teacher/debrief"), "教师控制台仅允许在教师机本机打开\n\n403");
  // Asking for the teacher's stream from another computer gives a student
  // stream, without the console token.
  std::string stream = remote.curl("-N -m 2 '" + base + "/events?role=teacher'");
  EXPECT_NE(stream.find("retry: 2000"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("csrf"), std::string::npos) << stream;
  // The student page is open to the room.
  std::string page = remote.curl(base + "/");
  EXPECT_EQ(page.substr(page.size() - 3), "200");
}

}  // namespace
}  // namespace qintara::testing
