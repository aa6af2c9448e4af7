// Requests from another computer, for real: a network namespace of the test's
// own with a veth pair, whose far end reaches the server over a non-loopback
// address (198.18.0.0/15, the benchmarking range, on links made here only).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/live_server.h"

namespace qintara::testing {
namespace {

std::string run(const std::string& cmd) {
  std::string out;
  FILE* pipe = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

class RemoteHost {
 public:
  RemoteHost() {
    const std::string id = std::to_string(getpid() % 100000);
    ns_ = "qintara" + id;
    hostIf_ = "qh" + id;
    const int subnet = getpid() % 250 + 1;
    hostIp_ = "198.18." + std::to_string(subnet) + ".1";
    const std::string peerIp = "198.18." + std::to_string(subnet) + ".2";
    ready_ = std::system(("ip netns add " + ns_ + " && ip link add " + hostIf_ + " type veth peer name qp" + id +
                          " netns " + ns_ + " && ip addr add " + hostIp_ + "/30 dev " + hostIf_ + " && ip link set " +
                          hostIf_ + " up && ip netns exec " + ns_ + " ip addr add " + peerIp + "/30 dev qp" + id +
                          " && ip netns exec " + ns_ + " ip link set qp" + id + " up && ip netns exec " + ns_ +
                          " ip link set lo up >/dev/null 2>&1")
                             .c_str()) == 0;
  }
  ~RemoteHost() {
    std::system(("ip link del " + hostIf_ + " >/dev/null 2>&1; ip netns del " + ns_ + " >/dev/null 2>&1").c_str());
  }
  bool ready() const { return ready_; }
  // curl from inside the namespace: "<status>\n<body>".
  std::string curl(const std::string& args) {
    return run("ip netns exec " + ns_ + " curl -s -m 5 -w '\\n%{http_code}' " + args);
  }
  const std::string& serverIp() const { return hostIp_; }

 private:
  std::string ns_, hostIf_, hostIp_;
  bool ready_ = false;
};

TEST(RemoteAccess, OtherComputersGetTheStudentSideOnly) {
  RemoteHost remote;
  if (!remote.ready() || run("command -v curl").empty())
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
