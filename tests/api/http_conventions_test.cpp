// What every client meets at the HTTP level, against the real server: the
// Host names under which the teacher's routes open on this machine, HEAD
// answers, HTTP/1.0 clients (the event stream included), and request bodies
// at and over the limit the handlers read.
#include <gtest/gtest.h>

#include "support/live_server.h"
#include "support/raw_client.h"
#include "support/remote_host.h"

namespace qintara::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLocalOnly = "教师控制台仅允许在教师机本机打开\n";

// The head and body of a raw answer.
std::pair<std::string, std::string> splitAnswer(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return {answer, ""};
  return {answer.substr(0, end + 2), answer.substr(end + 4)};
}

TEST(HttpConventions, TeacherRoutesOpenOnlyUnderThisMachinesOwnNames) {
  // Set up before the server, so that its link address is one of the
  // machine's own addresses when the server lists them at start-up.
  RemoteHost link;
  LiveServer server;
  const std::string port = std::to_string(server.port());
  const std::string token = server.teacherToken();
  ASSERT_EQ(token.size(), 32u);

  struct Case {
    std::string host;
    bool local;
  };
  std::vector<Case> cases = {
      {"127.0.0.1:" + port, true},
      {"127.0.0.1", true},
      {"127.9.8.7:" + port, true},
      {"localhost:" + port, true},
      {"LocalHost", true},
      {"[::1]:" + port, true},
      {"[::1]", true},
      {"attacker.example", false},
      {"attacker.example:" + port, false},
      {"localhost.attacker.example", false},
      {"127.0.0.1.nip.io:" + port, false},
      {"127.0.0.1:http", false},
      {"[::1", false},
      {"192.0.2.1:" + port, false},
      {"", false},
  };
  if (link.ready()) cases.push_back({link.serverIp() + ":" + port, true});

  for (const Case& c : cases) {
    SCOPED_TRACE("Host: " + c.host);
    HttpOptions options;
    options.headers["Host"] = c.host;
    for (const char* target : {"/teacher", "/screen", "/api/export.csv", "/api/teacher/company?id=1"}) {
      HttpResult got = server.get(target, options);
      EXPECT_EQ(got.status, c.local ? 200 : 403) << target;
      if (!c.local) {
        EXPECT_EQ(got.body, kLocalOnly) << target;
      }
    }
    options.headers["X-CSRF-Token"] = token;
    HttpResult command = server.post("/api/teacher", Json{{"cmd", "pause"}}, options);
    EXPECT_EQ(command.status, c.local ? 200 : 403);
  }
  // The teacher's stream, and the console token in it, only under a local name.
  for (const Case& c : {cases[3], cases[8]}) {
    SCOPED_TRACE("Host: " + c.host);
    HttpOptions options;
    options.headers["Host"] = c.host;
    options.timeout = 1000ms;  // the stream stays open: what arrived by then
    HttpResult stream = server.get("/events?role=teacher", options);
    EXPECT_EQ(stream.status, 200);
    EXPECT_EQ(stream.body.find("\"csrf\":\"" + token + "\"") != std::string::npos, c.local) << stream.body.substr(0, 200);
  }
  // The open routes answer whatever the name.
  HttpOptions other;
  other.headers["Host"] = "attacker.example";
  EXPECT_EQ(server.get("/api/health", other).status, 200);
  EXPECT_EQ(server.get("/", other).status, 200);
}

TEST(HttpConventions, HeadAnswersCarryTheHeadOnly) {
  LiveServer server;
  const std::string health = server.get("/api/health").body;
  for (const char* target : {"/api/health", "/", "/teacher"}) {
    SCOPED_TRACE(target);
    const std::string full = server.get(target).body;
    RawConnection c(server.port());
    ASSERT_TRUE(c.send(std::string("HEAD ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    auto [head, body] = splitAnswer(c.readUntilClosed(3000ms));
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Content-Length: " + std::to_string(full.size()) + "\r\n"), std::string::npos) << head;
    EXPECT_EQ(body, "");
  }
  // A HEAD request among kept-alive requests: the next answer follows at once.
  RawConnection c(server.port());
  ASSERT_TRUE(c.send("HEAD /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                     "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  const std::string both = c.readUntilClosed(3000ms);
  auto [firstHead, rest] = splitAnswer(both);
  EXPECT_EQ(rest.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << both;
  EXPECT_EQ(splitAnswer(rest).second, health);
  // The event stream's head, then the connection closes.
  RawConnection stream(server.port());
  ASSERT_TRUE(stream.send("HEAD /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  auto [streamHead, streamBody] = splitAnswer(stream.readUntilClosed(3000ms));
  EXPECT_NE(streamHead.find("Content-Type: text/event-stream\r\n"), std::string::npos) << streamHead;
  EXPECT_EQ(streamBody, "");
}

TEST(HttpConventions, AnHttp10ClientGetsHttp10Answers) {
  LiveServer server;
  RawConnection c(server.port());
  ASSERT_TRUE(c.send("GET /api/health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
  auto [head, body] = splitAnswer(c.readUntilClosed(3000ms));
  EXPECT_EQ(head.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << head;
  EXPECT_EQ(body, server.get("/api/health").body);

  // The event stream without chunks: the messages follow the head as they
  // are, and the stream ends when the connection does.
  RawConnection stream(server.port());
  ASSERT_TRUE(stream.send("GET /events?role=screen HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
  auto [streamHead, streamBody] = splitAnswer(stream.readUntilClosed(1000ms));
  EXPECT_EQ(streamHead.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << streamHead;
  EXPECT_NE(streamHead.find("Content-Type: text/event-stream\r\n"), std::string::npos) << streamHead;
  EXPECT_EQ(streamHead.find("Transfer-Encoding"), std::string::npos) << streamHead;
  EXPECT_EQ(streamBody.rfind("retry: 2000\ndata: {", 0), 0u) << streamBody.substr(0, 100);
  EXPECT_EQ(streamBody.substr(streamBody.size() - 2), "\n\n");
}

TEST(HttpConventions, BodiesOverTheLimitAreRefusedAndTheConnectionClosed) {
  LiveServer server;
  const size_t limit = 262144;
  // A body of exactly the limit is read: one JSON value padded with spaces.
  std::string atLimit = "{\"action\":\"no_such\"}";
  atLimit.resize(limit, ' ');
  EXPECT_EQ(server.post("/api/register", atLimit).json()["msg"], "未知注册指令");

  const std::string over(limit + 1, ' ');
  const std::string chunk(64 * 1024, 'x');
  std::string chunked;
  for (int i = 0; i < 8; ++i) chunked += "10000\r\n" + chunk + "\r\n";
  const std::vector<std::string> wires = {
      "POST /api/register HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(over.size()) +
          "\r\n\r\n" + over,
      "POST /api/teacher HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 8388608\r\n\r\n" + chunk,
      "POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked,
  };
  for (const std::string& wire : wires) {
    SCOPED_TRACE(wire.substr(0, wire.find("\r\n\r\n")));
    RawConnection c(server.port());
    c.send(wire);  // the server may close before all of it is sent
    auto [head, body] = splitAnswer(c.readUntilClosed(5000ms));
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Connection: close\r\n"), std::string::npos) << head;
    EXPECT_EQ(body, "{\"ok\":false,\"msg\":\"请求格式错误\"}\n");
  }
}

}  // namespace
}  // namespace qintara::testing
