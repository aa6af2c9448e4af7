// The server spine through the real binary: health, pages, access rules, JSON
// conventions, the single-instance probe and the port range.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#include "support/live_server.h"

namespace qintara::testing {
namespace {

// Runs the binary with no input until it ends or the seconds pass; its exit
// status and output.
std::pair<int, std::string> runFor(int seconds, const std::string& args) {
  // timeout ends the binary after the given seconds. Input comes from /dev/null so a read hits end
  // of file at once, and 2>&1 folds stderr into the captured output.
  std::string cmd = "timeout " + std::to_string(seconds) + " " + std::string(QINTARA_BINARY) + " -no-browser " + args +
                    " </dev/null 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  int status = pclose(pipe);
  // pclose gives a wait status, and WEXITSTATUS takes the exit code from it; a run cut off by
  // timeout reports that command's own code.
  return {WEXITSTATUS(status), out};
}

// The health route must ignore the method, so GET, POST and PUT must each get the same 200 JSON
// body.
TEST(Spine, HealthAnswersEveryMethodWithAppAndVersion) {
  LiveServer server;
  for (const char* method : {"GET", "POST", "PUT"}) {
    auto res = httpRequest(server.port(), method, "/api/health");
    EXPECT_EQ(res.status, 200) << method;
    EXPECT_EQ(res.header("content-type"), "application/json; charset=utf-8");
    // The data folder it serves is named to the teacher machine only.
    EXPECT_EQ(res.body, "{\"ok\":true,\"app\":\"局域网Qintara教学仿真软件\",\"version\":\"V2.0\",\"dataDir\":\"" +
                            std::filesystem::canonical(server.dataDir()).string() + "\"}\n");
  }
}

TEST(Spine, JSONIsGzippedOnlyWhenAccepted) {
  LiveServer server;
  HttpOptions gzip;
  // gzip is listed second, so the server must find it anywhere in the list, not only as the first
  // entry.
  gzip.headers["Accept-Encoding"] = "deflate, gzip";
  auto zipped = server.get("/api/health", gzip);
  EXPECT_EQ(zipped.header("content-encoding"), "gzip");
  EXPECT_EQ(zipped.json()["ok"], true);
  auto plain = server.get("/api/health");
  // An empty header value is how the test sees an absent Content-Encoding.
  EXPECT_EQ(plain.header("content-encoding"), "");
  EXPECT_EQ(plain.json()["ok"], true);
}

TEST(Spine, PagesAndUnknownPaths) {
  LiveServer server;
  auto student = server.get("/");
  EXPECT_EQ(student.status, 200);
  EXPECT_EQ(student.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(student.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(server.get("/teacher").status, 200);
  EXPECT_EQ(server.get("/screen").status, 200);
  EXPECT_EQ(server.get("/teacher/debrief").status, 200);
  // These paths differ from real routes only by an .html name or a trailing slash, and each must
  // still fall through to the plain-text 404.
  for (const char* path : {"/student.html", "/api/nothing", "/api/teacher/", "/teacher/"}) {
    auto res = server.get(path);
    EXPECT_EQ(res.status, 404) << path;
    EXPECT_EQ(res.body, "404 page not found\n") << path;
    EXPECT_EQ(res.header("content-type"), "text/plain; charset=utf-8");
  }
}

TEST(Spine, StudentPageCarriesTheDefaultPinSetting) {
  // The PIN comes from the environment, and both pages must replace their {{DEFAULT_PIN}}
  // placeholder with it.
  LiveServer server(LiveServer::Config{{}, {{"QINTARA_DEFAULT_PIN", "4321"}}, std::nullopt});
  for (const char* path : {"/", "/teacher"}) {
    auto page = server.get(path);
    EXPECT_EQ(page.body.find("{{DEFAULT_PIN}}"), std::string::npos) << path;
    EXPECT_NE(page.body.find("4321"), std::string::npos) << path;
  }
}

TEST(Spine, TeacherCommandsCheckOriginAndToken) {
  LiveServer server;
  const std::string port = std::to_string(server.port());
  auto post = [&](std::map<std::string, std::string> headers) {
    HttpOptions o;
    o.headers = std::move(headers);
    return server.post("/api/teacher", Json::object(), o);
  };
  // The origin lacks the port, so it does not match the server's own origin even though the host
  // is loopback; that alone gives 403.
  auto badOrigin = post({{"Origin", "http://127.0.0.1"}, {"X-CSRF-Token", "x"}});
  EXPECT_EQ(badOrigin.status, 403);
  EXPECT_EQ(badOrigin.body, "非法来源请求\n");
  auto evilOrigin = post({{"Origin", "http://evil.example:" + port}});
  EXPECT_EQ(evilOrigin.status, 403);
  auto badToken = post({{"Origin", "http://localhost:" + port}, {"X-CSRF-Token", "wrong"}});
  // A right origin with a wrong token is not refused at the HTTP level: the reply is 200 with ok
  // false and a message telling the user to refresh.
  EXPECT_EQ(badToken.status, 200);
  EXPECT_EQ(badToken.json()["ok"], false);
  EXPECT_EQ(badToken.json()["msg"], "教师会话校验失败，请刷新页面后重试");
}

TEST(Spine, SecondStartOnTheSamePortOpensTheFirstAndEnds) {
  LiveServer first;
  // A second instance of the same class (its data folder) pointed at the
  // first one's port prints the message and ends without binding. With
  // another folder it would serve its own class (OneServerPerFolder).
  auto [status, out] = runFor(30, "-port " + std::to_string(first.port()) + " -data " + first.dataDir().string());
  // The second start must exit 0 after announcing that it found the first.
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("检测到服务已在端口 " + std::to_string(first.port()) + " 运行，正在打开教师控制台..."),
            std::string::npos)
      << out;
  // The Teacher Console line is the banner of a server that did bind, so its absence shows the
  // second start never served.
  EXPECT_EQ(out.find("Teacher Console"), std::string::npos);
  EXPECT_EQ(first.get("/api/health").status, 200);
}

TEST(Spine, BusyPortsAreSkipped) {
  HeldPorts held(2);
  ASSERT_TRUE(held.ok());
  TempDir dir;
  // HeldPorts(2) keeps held.first() and the port after it busy, so the binary must skip both. With
  // a first port of 40000 the console line names 40002.
  auto [status, out] = runFor(3, "-port " + std::to_string(held.first()) + " -data " + (dir.path() / "d").string());
  EXPECT_NE(out.find("Teacher Console : http://127.0.0.1:" + std::to_string(held.first() + 2) + "/teacher"),
            std::string::npos)
      << out;
}

TEST(Spine, AStartThatCannotGoOnSaysWhy) {
  TempDir dir;
  {
    // Eleven held ports cover start through start+10, the whole range the message names. For start
    // 40000 it reads 40000～40010 and the exit status is 1.
    HeldPorts held(11);
    ASSERT_TRUE(held.ok());
    const int start = held.first();
    auto [status, out] = runFor(30, "-port " + std::to_string(start) + " -data " + (dir.path() / "busy").string());
    const std::string reason =
        "启动失败：端口 " + std::to_string(start) + "～" + std::to_string(start + 10) + " 均被占用";
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(reason), std::string::npos) << out;
    EXPECT_EQ(out.find("Teacher Console"), std::string::npos) << out;
  }
}

TEST(Spine, BadOptionsEndWithStatus2AndHelpWith0) {
  auto run = [](const std::string& args) {
    std::string cmd = std::string(QINTARA_BINARY) + " " + args + " >/dev/null 2>&1";
    // std::system returns a wait status like pclose, so WEXITSTATUS again yields the exit code: 2
    // for an unknown option or a non-numeric port, 0 for either help flag.
    return WEXITSTATUS(std::system(cmd.c_str()));
  };
  EXPECT_EQ(run("-bogus"), 2);
  EXPECT_EQ(run("-port abc"), 2);
  EXPECT_EQ(run("-h"), 0);
  EXPECT_EQ(run("-help"), 0);
}

}  // namespace
}  // namespace qintara::testing
