// Clients that misbehave, against the real server: thousands of idle
// connections, readers that never read their event stream, a request sent
// one byte at a time, a 10 MiB body and ten thousand requests of random
// bytes. Through all of it the class keeps answering everyone else at once
// (the health route and a real student action) and the server stays up.
#include <gtest/gtest.h>

#include <random>

#include "robustness/classroom.h"
#include "support/raw_client.h"
#include "robustness/server_process.h"
#include "support/live_server.h"

namespace qintara::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kCompanies = 12;
// Generous for sanitizer builds; an unimpeded answer takes milliseconds.
constexpr auto kPrompt = 2000ms;

std::chrono::milliseconds since(SteadyTime start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Checks, as one more student of the class would, that the server answers:
// the health route and a real action, each promptly. Actions borrow and
// repay 1万 in turn over the last companies of the lesson, which no other
// client of these tests uses.
class Bystander {
 public:
  explicit Bystander(const LiveServer& server) : server_(server) {}

  void expectServed(const std::string& situation) {
    SCOPED_TRACE(situation);
    HttpOptions options;
    options.timeout = kPrompt + 1000ms;
    auto start = std::chrono::steady_clock::now();
    HttpResult health = httpRequest(server_.port(), "GET", "/api/health", "", options);
    EXPECT_EQ(health.status, 200);
    EXPECT_LT(since(start), kPrompt);

    const int company = kCompanies - 1 - (turn_ % 4);
    const bool borrow = (turn_ / 4) % 2 == 0;
    ++turn_;
    Json request = {{"token", lessonToken(company)}, {"action", borrow ? "borrow_short" : "repay_short"}, {"n", 1}};
    start = std::chrono::steady_clock::now();
    Json reply = httpRequest(server_.port(), "POST", "/api/act", toJSONText(request), options).json();
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_LT(since(start), kPrompt);
    EXPECT_TRUE(server_.running());
  }

 private:
  const LiveServer& server_;
  int turn_ = 0;
};

struct Lesson {
  Lesson() : server((writeLessonClass(dir.path(), kCompanies), LiveServer::Config{{}, {}, dir.path()})) {}
  TempDir dir;
  LiveServer server;
};

std::string actRequest(const std::string& body) {
  return "POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HostileClients, ThousandsOfIdleConnections) {
  // The server starts with the soft open-file limit common on desktops;
  // this process then needs room for its own connections.
  const long before = ownFileLimit();
  setOwnFileLimit(1024);
  Lesson lesson;
  setOwnFileLimit(std::max(before, 4500L));
  const long limit = ownFileLimit();
  const int wanted = static_cast<int>(std::min<long>(2000, limit - 200));
  ASSERT_GE(wanted, 1500) << "hard open-file limit too low for this test";

  std::vector<RawConnection> idle;
  idle.reserve(wanted);
  for (int i = 0; i < wanted; ++i) {
    RawConnection c(lesson.server.port());
    ASSERT_TRUE(c.connected()) << "connection " << i;
    // Every other one stops in the middle of a request head.
    if (i % 2) c.send("POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n");
    idle.push_back(std::move(c));
  }
  std::cout << "[ robustness ] " << idle.size() << " idle connections open\n";
  Bystander bystander(lesson.server);
  bystander.expectServed("with " + std::to_string(idle.size()) + " idle connections");
  EventStream stream(lesson.server.port(), "/events?token=" + lessonToken(0));
  EXPECT_TRUE(stream.nextData(kPrompt).has_value()) << "no event stream beside the idle connections";

  idle.clear();
  bystander.expectServed("after the idle connections closed");
}

TEST(HostileClients, AtItsOpenFileLimitTheServerWaitsAndRecovers) {
  Lesson lesson;
  const pid_t pid = childServerPid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(limitOpenFiles(pid, 200));
  std::vector<RawConnection> idle;
  for (int i = 0; i < 300; ++i) idle.emplace_back(lesson.server.port());
  std::this_thread::sleep_for(300ms);
  // Connections beyond the limit wait in the queue; the server waits too,
  // instead of retrying the failing accept in a loop.
  const double before = cpuSeconds(pid);
  std::this_thread::sleep_for(1000ms);
  EXPECT_LT(cpuSeconds(pid) - before, 0.3) << "the server spins while out of file descriptors";
  idle.clear();
  Bystander(lesson.server).expectServed("once the connections at the limit closed");
}

TEST(HostileClients, ReadersThatNeverReadTheirStreams) {
  Lesson lesson;
  std::vector<RawConnection> stalled;
  for (int i = 0; i < 50; ++i) {
    RawConnection c(lesson.server.port(), 2048);
    ASSERT_TRUE(c.connected());
    c.send("GET /events?token=" + lessonToken(i % 4) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    stalled.push_back(std::move(c));
  }
  for (int i = 0; i < 5; ++i) {
    RawConnection c(lesson.server.port(), 2048);
    c.send("GET /events?role=teacher HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    stalled.push_back(std::move(c));
  }
  EventStream watcher(lesson.server.port(), "/events?token=" + lessonToken(0));
  ASSERT_TRUE(watcher.nextData().has_value());

  // Three seconds of students acting: every change sends every stream a new
  // view, far more than the stalled connections take in.
  ClassroomLoad load(lesson.server.port(), 4, "", "");
  Bystander bystander(lesson.server);
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(500ms);
    bystander.expectServed("while 55 streams are not read, second " + std::to_string(i / 2));
  }
  load.stop();
  int actions = 0;
  for (const auto& company : load.okActions()) actions += static_cast<int>(company.size());
  EXPECT_GT(actions, 40);
  // A reading stream still gets a new view promptly.
  auto latest = watcher.waitFor([&](const Json& d) { return d.contains("me") && d["me"].is_object(); }, kPrompt);
  EXPECT_TRUE(latest.has_value());
}

TEST(HostileClients, ARequestSentOneByteAtATime) {
  Lesson lesson;
  Bystander bystander(lesson.server);
  // Eight slow clients, one per company, each sending a real action byte by
  // byte, interleaved, a few milliseconds per byte.
  std::vector<RawConnection> slow;
  std::vector<std::string> requests;
  for (int i = 0; i < 8; ++i) {
    slow.emplace_back(lesson.server.port());
    requests.push_back(actRequest(toJSONText(Json{{"token", lessonToken(i)}, {"action", "borrow_short"}, {"n", 1}})));
  }
  size_t longest = 0;
  for (const auto& r : requests) longest = std::max(longest, r.size());
  for (size_t at = 0; at < longest; ++at) {
    for (size_t i = 0; i < slow.size(); ++i) {
      if (at < requests[i].size()) {
        ASSERT_TRUE(slow[i].send(std::string_view(requests[i]).substr(at, 1)));
      }
    }
    std::this_thread::sleep_for(2ms);
    if (at == longest / 2) bystander.expectServed("halfway through the slow requests");
  }
  for (auto& c : slow) {
    std::string answer = c.readUntilClosed(kPrompt);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    auto body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_NE(answer.find("\"ok\":true", body), std::string::npos) << answer;
  }
  std::cout << "[ robustness ] " << slow.size() << " requests of " << longest << " bytes sent one byte at a time\n";
}

TEST(HostileClients, ATenMebibyteBody) {
  Lesson lesson;
  Bystander bystander(lesson.server);
  const std::string tenMiB(10 * 1024 * 1024, 'x');
  const std::string json = "{\"token\":\"" + lessonToken(0) + "\",\"action\":\"borrow_short\",\"n\":1,\"pad\":\"";
  // Declared up front, and sent in chunks without a declared length.
  const std::string declared = actRequest(json + tenMiB + "\"}");
  std::string chunked = "POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t at = 0; at < tenMiB.size(); at += 1 << 20) chunked += "100000\r\n" + tenMiB.substr(at, 1 << 20) + "\r\n";
  chunked += "0\r\n\r\n";

  for (const std::string* wire : std::vector<const std::string*>{&declared, &chunked}) {
    RawConnection big(lesson.server.port());
    std::thread sender([&] { big.send(*wire); });
    bystander.expectServed("while a 10 MiB body arrives");
    std::string answer = big.readUntilClosed(5000ms);
    sender.join();
    // Either a refusal of the body or a closed connection; never an action.
    if (!answer.empty()) {
      EXPECT_NE(answer.find("请求格式错误"), std::string::npos) << answer.substr(0, 300);
    }
    bystander.expectServed("after a 10 MiB body");
  }
  Json logs = lesson.server.get("/api/logs?token=" + lessonToken(0)).json();
  EXPECT_TRUE(logs["audit"].empty()) << logs.dump();
}

TEST(HostileClients, ARosterAsLongAsABodyMayBeKeepsTheClassAnswering) {
  Lesson lesson;
  Bystander bystander(lesson.server);
  // Close to 30,000 rows, each of which gets a salted PIN hash: seconds of
  // work, none of it under the state lock.
  std::string csv;
  int rows = 0;
  while (csv.size() < 230000) csv += std::to_string(++rows) + ",甲\n";  // within the body limit as JSON
  Json imported;
  HttpOptions patient;
  patient.headers["X-CSRF-Token"] = lesson.server.teacherToken();
  patient.timeout = 120s;  // hashing takes its time, the more so in a busy or sanitizer build
  std::thread teacher([&] {
    imported = lesson.server.post("/api/teacher", Json{{"cmd", "import_roster"}, {"csvText", csv}}, patient).json();
  });
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(300ms);
    bystander.expectServed("while the roster is imported, check " + std::to_string(i));
  }
  teacher.join();
  EXPECT_EQ(imported["msg"], "已导入 " + std::to_string(rows) + " 名学生名单") << imported;
}

TEST(HostileClients, TenThousandRequestsOfRandomBytes) {
  Lesson lesson;
  Bystander bystander(lesson.server);
  const unsigned seed = testSeed("random requests");
  const std::vector<std::string> valid = {
      "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "GET /events?token=" + lessonToken(1) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "GET /api/logs?token=" + lessonToken(1) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      // A token no mutation of a few bytes turns into one of the bystander's.
      actRequest(toJSONText(Json{{"token", "stranger"}, {"action", "borrow_short"}, {"n", 1}})),
      "POST /api/register HTTP/1.1\r\nHost: x\r\nContent-Length: 44\r\n\r\n{\"action\":\"create_solo\",\"personName\":\"某\"}",
      "POST /api/teacher HTTP/1.1\r\nHost: x\r\nContent-Length: 15\r\n\r\n{\"cmd\":\"reset\"}",
  };
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2500;
  std::atomic<int> sent{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(seed + t);
      std::uniform_int_distribution<int> byte(0, 255);
      for (int i = 0; i < kPerThread; ++i) {
        std::string wire;
        if (i % 2 == 0) {
          // Pure noise of up to 2 KiB.
          wire.resize(1 + rng() % 2048);
          for (char& c : wire) c = static_cast<char>(byte(rng));
        } else {
          // A real request with a few bytes changed, cut or repeated.
          wire = valid[rng() % valid.size()];
          for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) wire[rng() % wire.size()] = static_cast<char>(byte(rng));
          if (rng() % 4 == 0) wire.resize(rng() % wire.size());
          if (rng() % 8 == 0) wire += wire;
        }
        RawConnection c(lesson.server.port());
        if (c.connected()) c.send(wire);
        ++sent;
      }
    });
  }
  while (sent < kThreads * kPerThread) {
    bystander.expectServed("amid random requests");
    std::this_thread::sleep_for(200ms);
  }
  for (auto& t : threads) t.join();
  std::cout << "[ robustness ] " << sent.load() << " requests of random bytes in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
  bystander.expectServed("after the random requests");
}

}  // namespace
}  // namespace qintara::testing
