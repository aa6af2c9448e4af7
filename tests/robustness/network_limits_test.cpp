// Connections that try to take the server's memory, its patience or all its
// connections, against the real server: big bodies never finished, a head
// that never ends, idle kept-alive connections, and another computer (a
// network namespace of the test's own) opening more connections than it may.
// Through all of it the server keeps answering everyone else.
#include <gtest/gtest.h>

#include <thread>

#include "robustness/classroom.h"
#include "robustness/server_process.h"
#include "support/live_server.h"
#include "support/raw_client.h"
#include "support/remote_host.h"

namespace qintara::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kCloseWithin = 1000ms;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string keepAliveHealth() { return "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

bool answered(const std::string& wire) { return wire.rfind("HTTP/1.1 200 OK\r\n", 0) == 0; }

// The health route answers from this machine, within the prompt limit.
void expectHealthPromptly(int port, const std::string& situation) {
  const auto start = Clock::now();
  HttpOptions options;
  options.timeout = 3000ms;
  EXPECT_EQ(httpRequest(port, "GET", "/api/health", "", options).status, 200) << situation;
  EXPECT_LT(secondsSince(start), 1.0) << situation;
}

// Sanitizer builds start the server at tens of MB of their own and keep freed
// memory aside (AddressSanitizer's quarantine, here turned off); there the
// growth under the attack is held to the bound instead of the whole.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

TEST(NetworkLimits, BigBodiesThatNeverEndTakeLittleMemory) {
  LiveServer server(LiveServer::Config{{}, {{"ASAN_OPTIONS", "quarantine_size_mb=0"}}, std::nullopt});
  const pid_t pid = childServerPid();
  ASSERT_GT(pid, 0);
  const double before = peakMemoryMiB(pid);
  const std::string eightMiB(8 << 20, 'x');
  const std::string underLimit(262143, ' ');
  // A hundred connections, each sending a big body without its last byte in
  // one of three ways: a declared 8 MiB, 8 MiB of chunks, and a declared
  // body just within the limit that stops one byte short.
  constexpr int kConnections = 100;
  std::vector<RawConnection> held;
  for (int i = 0; i < kConnections; ++i) held.emplace_back(server.port());
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      for (int i = t; i < kConnections; i += 4) {
        RawConnection& c = held[static_cast<size_t>(i)];
        if (i % 3 == 0) {
          c.send("POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(eightMiB.size() + 1) +
                 "\r\n\r\n");
          c.send(eightMiB);
        } else if (i % 3 == 1) {
          c.send("POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
          for (size_t at = 0; at < eightMiB.size(); at += 1 << 20)
            if (!c.send("100000\r\n" + eightMiB.substr(at, 1 << 20) + "\r\n")) break;
        } else {
          c.send("POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 262144\r\n\r\n" + underLimit);
        }
      }
    });
  }
  for (auto& t : senders) t.join();
  expectHealthPromptly(server.port(), "with 100 big bodies held open");
  const double peak = peakMemoryMiB(pid);
  std::cout << "[ robustness ] peak server memory with " << kConnections << " big bodies: " << peak << " MiB (" << before
            << " MiB before)\n";
  EXPECT_LT(kSanitizerBuild ? peak - before : peak, 100.0);
  EXPECT_TRUE(server.running());
}

TEST(NetworkLimits, AHeadThatNeverEndsIsClosedAfterTenSeconds) {
  LiveServer server;  // the default request timeout of 10 s
  const auto start = Clock::now();
  RawConnection silent(server.port());
  RawConnection trickle(server.port());
  RawConnection busy(server.port());
  ASSERT_TRUE(trickle.send("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  double silentClosed = 0, trickleClosed = 0;
  int busyAnswers = 0;
  // One header line a second never completes the head; a kept-alive client
  // asking every two seconds is not affected.
  for (int second = 1; second <= 13; ++second) {
    std::this_thread::sleep_until(start + std::chrono::seconds(second));
    if (!trickleClosed && !trickle.send("X-Wait-" + std::to_string(second) + ": 1\r\n")) trickleClosed = secondsSince(start);
    if (!trickleClosed && trickle.closedWithin(50ms)) trickleClosed = secondsSince(start);
    if (!silentClosed && silent.closedWithin(50ms)) silentClosed = secondsSince(start);
    if (second % 2 == 0 && busy.send(keepAliveHealth()) && answered(busy.readUntilClosed(300ms))) ++busyAnswers;
  }
  EXPECT_GT(silentClosed, 9.5);
  EXPECT_LT(silentClosed, 12.0);
  EXPECT_GT(trickleClosed, 9.5);
  EXPECT_LT(trickleClosed, 12.0);
  EXPECT_EQ(busyAnswers, 6);
  expectHealthPromptly(server.port(), "after the slow heads");
}

TEST(NetworkLimits, IdleKeptAliveConnectionsCloseButEventStreamsStay) {
  LiveServer server(LiveServer::Config{{}, {{"QINTARA_IDLE_TIMEOUT_MS", "1500"}}, std::nullopt});
  EventStream stream(server.port(), "/events?role=screen");
  ASSERT_TRUE(stream.nextData().has_value());
  RawConnection idle(server.port());
  const auto start = Clock::now();
  ASSERT_TRUE(idle.send(keepAliveHealth()));
  const std::string wire = idle.readUntilClosed(5000ms);
  const double closedAfter = secondsSince(start);
  EXPECT_TRUE(answered(wire)) << wire;
  EXPECT_GT(closedAfter, 1.3);
  EXPECT_LT(closedAfter, 4.0);
  // The stream, silent all that time, still carries the next change.
  ASSERT_EQ(server.teacher({{"cmd", "broadcast"}, {"text", "还在吗"}})["ok"], true);
  EXPECT_TRUE(stream.waitFor([](const Json& d) { return d.dump().find("还在吗") != std::string::npos; }).has_value());
}

// The head of a request with a body of the largest size, and its first
// bytes: the body is still arriving.
std::string bodyStarted() {
  return "POST /api/act HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 262144\r\n\r\n" + std::string(1000, ' ');
}

// The rest of that body (spaces, which are no JSON).
std::string bodyRest() { return std::string(262144 - 1000, ' '); }

bool droppedAsBusy(RawConnection& c) {
  const std::string wire = c.readUntilClosed(3000ms);
  return answered(wire) && wire.find("服务器繁忙，请稍后重试") != std::string::npos;
}

bool refusedAsMalformed(RawConnection& c) {
  const std::string wire = c.readUntilClosed(3000ms);
  return answered(wire) && wire.find("请求格式错误") != std::string::npos;
}

// Connections of the remote host, from its client address `client`.
std::vector<RawConnection> openFrom(const RemoteHost& remote, int port, int client, int count) {
  std::vector<RawConnection> out;
  for (int i = 0; i < count; ++i) out.push_back(RawConnection::adopt(remote.connect(port, client)));
  return out;
}

TEST(NetworkLimits, OneComputerGetsAtMost128AnonymousConnections) {
  RemoteHost remote(2);
  if (!remote.ready()) GTEST_SKIP() << "network namespaces not available (needs root and iproute2)";
  // Fresh connections wait for their request for a minute here, so that the
  // ones held open last the whole test.
  LiveServer server(LiveServer::Config{{}, {{"QINTARA_REQUEST_TIMEOUT_MS", "60000"}}, std::nullopt});
  std::vector<RawConnection> held = openFrom(remote, server.port(), 0, 128);
  for (const auto& c : held) ASSERT_TRUE(c.connected());

  RawConnection over = RawConnection::adopt(remote.connect(server.port(), 0));
  EXPECT_TRUE(over.closedWithin(kCloseWithin)) << "the 129th connection of one computer stays open";
  // Everyone else is served: another computer, this machine, and the held
  // connections themselves.
  const auto start = Clock::now();
  EXPECT_EQ(remote.request(server.port(), "GET", "/api/health", "", {}, 1).status, 200);
  EXPECT_LT(secondsSince(start), 1.0);
  expectHealthPromptly(server.port(), "with one computer at its connection limit");
  ASSERT_TRUE(held[7].send(keepAliveHealth()));
  EXPECT_TRUE(answered(held[7].readUntilClosed(500ms)));
  // Once it closes some, the computer may connect again.
  while (held.size() > 124) held.pop_back();
  std::this_thread::sleep_for(200ms);
  RawConnection again = RawConnection::adopt(remote.connect(server.port(), 0));
  ASSERT_TRUE(again.send(keepAliveHealth()));
  EXPECT_TRUE(answered(again.readUntilClosed(500ms)));
}

// Unfinished bodies from every address share one budget (lowered here to
// room for three): a new body that does not fit drops the oldest one, the
// teacher machine's last, and its sender is told the server is busy.
TEST(NetworkLimits, UnfinishedBodiesShareOneBudgetAndTheOldestGoesFirst) {
  RemoteHost remote(3);
  if (!remote.ready()) GTEST_SKIP() << "network namespaces not available (needs root and iproute2)";
  LiveServer server(LiveServer::Config{
      {}, {{"QINTARA_BODY_BUDGET_KB", "900"}, {"QINTARA_REQUEST_TIMEOUT_MS", "60000"}}, std::nullopt});
  // Bodies begin one after another; the pause lets the server read each
  // before the next begins, which orders them.
  const auto begin = [&](RawConnection c) {
    EXPECT_TRUE(c.send(bodyStarted()));
    std::this_thread::sleep_for(300ms);
    return c;
  };
  const auto from = [&](int client) { return RawConnection::adopt(remote.connect(server.port(), client)); };
  RawConnection teacherMachine = begin(RawConnection(server.port()));
  RawConnection a = begin(from(0));
  RawConnection b = begin(from(1));
  RawConnection c = begin(from(2));
  EXPECT_TRUE(droppedAsBusy(a)) << "the oldest body but the teacher machine's makes room";
  RawConnection d = begin(from(0));
  EXPECT_TRUE(droppedAsBusy(b));
  for (RawConnection* held : {&teacherMachine, &c, &d}) EXPECT_FALSE(held->closedWithin(200ms));
  // A body that arrives in full is answered as always, and frees its room.
  ASSERT_TRUE(c.send(bodyRest()));
  EXPECT_TRUE(refusedAsMalformed(c));
  RawConnection e = begin(from(1));
  EXPECT_FALSE(d.closedWithin(200ms));
  RawConnection f = begin(from(2));
  EXPECT_TRUE(droppedAsBusy(d));
  ASSERT_TRUE(teacherMachine.send(bodyRest()));
  EXPECT_TRUE(refusedAsMalformed(teacherMachine));
  expectHealthPromptly(server.port(), "with unfinished bodies in the budget");
}

TEST(NetworkLimits, AtTheServersConnectionCeilingTheClassStillAnswers) {
  RemoteHost remote(3);
  if (!remote.ready()) GTEST_SKIP() << "network namespaces not available (needs root and iproute2)";
  TempDir dir;
  writeLessonClass(dir.path(), 2);
  LiveServer server(LiveServer::Config{
      {}, {{"QINTARA_MAX_CONNECTIONS", "24"}, {"QINTARA_REQUEST_TIMEOUT_MS", "60000"}}, dir.path()});
  EventStream stream(server.port(), "/events?token=" + lessonToken(0));
  const auto cashIn = [](const Json& d) { return d.contains("me") && d["me"].is_object() ? d["me"].value("cash", -1) : -1; };
  auto first = stream.waitFor([&](const Json& d) { return cashIn(d) >= 0; });
  ASSERT_TRUE(first.has_value());
  const int cash = cashIn(*first);
  // With the stream, 24 connections: two computers of the room take the rest.
  std::vector<RawConnection> held = openFrom(remote, server.port(), 0, 12);
  for (auto& c : openFrom(remote, server.port(), 1, 11)) held.push_back(std::move(c));
  std::this_thread::sleep_for(200ms);

  RawConnection third = RawConnection::adopt(remote.connect(server.port(), 2));
  EXPECT_TRUE(third.closedWithin(kCloseWithin)) << "a connection beyond the ceiling stays open";
  // The teacher machine keeps its reserve; held connections and the stream
  // go on working.
  expectHealthPromptly(server.port(), "at the connection ceiling");
  Json action = server.act({{"token", lessonToken(0)}, {"action", "borrow_short"}, {"n", 1}});
  EXPECT_EQ(action["ok"], true) << action;
  EXPECT_TRUE(stream.waitFor([&](const Json& d) { return cashIn(d) == cash + 1; }).has_value());
  ASSERT_TRUE(held[3].send(keepAliveHealth()));
  EXPECT_TRUE(answered(held[3].readUntilClosed(500ms)));
}

}  // namespace
}  // namespace qintara::testing
