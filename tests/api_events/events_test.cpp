// The event stream through the real server: the wire format, who gets which
// document, changes reaching open pages, online state following the streams,
// and a stalled reader that holds up nobody else.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "support/live_server.h"

namespace qintara::testing {
namespace {

using namespace std::chrono_literals;

std::string registerSolo(const LiveServer& server, const std::string& person, const std::string& company) {
  Json reply = server.post("/api/register", {{"action", "create_solo"}, {"personName", person}, {"compName", company}}).json();
  EXPECT_EQ(reply["ok"], true) << reply.dump();
  return reply.value("token", "");
}

// The online flag of the first company's CEO in a teacher document.
bool ceoOnline(const Json& teacher) { return teacher["companies"][0]["members"][0]["online"].get<bool>(); }

// The first message of a new stream, parsed.
Json nextDoc(EventStream&& stream) {
  auto data = stream.nextData();
  if (!data) return Json();
  auto parsed = parseJSON(*data);
  return parsed.ok() ? *parsed : Json();
}

// Reads messages until none arrives for a while, so that the next one is
// caused by what the test does next.
void drain(EventStream& stream) {
  while (stream.nextData(600ms)) {
  }
}

TEST(EventsWire, HeadersRetryLineFirstAndPatchesAfter) {
  LiveServer server;
  EventStream screen(server.port(), "/events?role=screen");
  ASSERT_EQ(screen.status(), 200);
  EXPECT_EQ(screen.headers().at("content-type"), "text/event-stream");
  EXPECT_EQ(screen.headers().at("cache-control"), "no-cache");
  EXPECT_EQ(screen.headers().at("connection"), "keep-alive");
  EXPECT_EQ(screen.headers().at("x-accel-buffering"), "no");

  auto first = screen.nextData();
  ASSERT_TRUE(first);
  EXPECT_EQ(screen.rawText().rfind("retry: 2000\ndata: {\"appName\":", 0), 0u);
  EXPECT_TRUE(parseJSON(*first).ok());

  // A change reaches the open page as a patch of what changed.
  registerSolo(server, "张三", "甲公司");
  ASSERT_TRUE(screen.nextData(2000ms));
  const std::string& raw = screen.rawText();
  const size_t second = raw.find("\n\n") + 2;
  EXPECT_EQ(raw.compare(second, 20, "event: patch\ndata: {"), 0) << raw.substr(second, 40);
  EXPECT_EQ(raw.find("retry:", 1), std::string::npos);
  EXPECT_EQ(raw.find("id:"), std::string::npos);
}

const HttpOptions kAcceptsGzip{.headers = {{"Accept-Encoding", "gzip, deflate, br"}}};

TEST(EventsWire, HeartbeatEveryFifteenSecondsWhileNothingChanges) {
  LiveServer server;
  EventStream plain(server.port(), "/events");
  EventStream gzip(server.port(), "/events", kAcceptsGzip);
  const auto heard = [](const EventStream& s) { return s.rawText().find(": hb\n\n") != std::string::npos; };
  auto start = std::chrono::steady_clock::now();
  while (!(heard(plain) && heard(gzip)) && std::chrono::steady_clock::now() - start < 18s) {
    plain.nextData(500ms);
    gzip.nextData(500ms);
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  for (const EventStream* stream : {&plain, &gzip})
    EXPECT_NE(stream->rawText().find("\n\n: hb\n\n"), std::string::npos) << stream->rawText().substr(0, 80);
  EXPECT_GE(waited, 14s);
}

// The response head and the first body bytes of a stream asked for with this
// request line and these extra header lines.
std::string streamStart(int port, const std::string& requestLine, const std::string& headerLines) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  std::string text;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string request = requestLine + "\r\nHost: 127.0.0.1\r\n" + headerLines + "\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[65536];
    for (auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        if (text.find("\r\n\r\n") != std::string::npos) break;
        continue;
      }
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

TEST(EventsGzip, OnlyForHttp11ClientsThatAcceptIt) {
  LiveServer server;
  const struct {
    const char* requestLine;
    const char* headers;
    bool gzip;
  } cases[] = {
      {"GET /events HTTP/1.1", "Accept-Encoding: gzip, deflate, br\r\n", true},
      {"GET /events?role=teacher HTTP/1.1", "Accept-Encoding: gzip\r\n", true},
      {"GET /events HTTP/1.1", "", false},
      {"GET /events HTTP/1.1", "Accept-Encoding: identity\r\n", false},
      {"GET /events HTTP/1.0", "Accept-Encoding: gzip\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.requestLine) + " " + c.headers);
    const std::string start = streamStart(server.port(), c.requestLine, c.headers);
    const size_t headEnd = start.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << start;
    const std::string head = start.substr(0, headEnd);
    EXPECT_EQ(head.find("Content-Encoding: gzip") != std::string::npos, c.gzip) << head;
    if (!c.gzip) continue;
    // The first chunk opens the gzip body.
    const size_t data = start.find("\r\n", headEnd + 4) + 2;
    EXPECT_EQ(start.compare(data, 3, "\x1f\x8b\x08"), 0);
  }
}

TEST(EventsRoles, TeacherAndScreenOnlyOnTheTeacherMachine) {
  LiveServer server;
  const std::string token = registerSolo(server, "张三", "甲公司");
  const std::string target = "&token=" + token;
  Json teacher = nextDoc(EventStream(server.port(), "/events?role=teacher" + target));
  Json screen = nextDoc(EventStream(server.port(), "/events?role=screen" + target));
  EXPECT_EQ(teacher["csrf"].get<std::string>().size(), 32u);
  EXPECT_TRUE(screen.contains("draftNames"));

  auto lan = platform::lanIPv4Addresses();
  if (lan.empty()) GTEST_SKIP() << "no network address besides loopback";
  for (const char* role : {"teacher", "screen"}) {
    Json doc = nextDoc(EventStream(server.port(), std::string("/events?role=") + role + target, lan[0]));
    EXPECT_FALSE(doc.contains("csrf")) << role;
    EXPECT_FALSE(doc.contains("draftNames")) << role;
    EXPECT_EQ(doc["myRole"], "CEO") << role;  // the student's own document
    EXPECT_EQ(doc["me"]["name"], "甲公司") << role;
  }
}

TEST(EventsChanges, AChangeReachesEveryOpenPage) {
  LiveServer server;
  EventStream teacher(server.port(), "/events?role=teacher");
  EventStream visitor(server.port(), "/events");
  ASSERT_TRUE(teacher.nextData());
  ASSERT_TRUE(visitor.nextData());
  registerSolo(server, "张三", "甲公司");
  auto seen = teacher.waitFor([](const Json& j) { return j["companies"].size() == 1; }, 2000ms);
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)["companies"][0]["name"], "甲公司");
  auto board = visitor.waitFor([](const Json& j) { return j["board"].size() == 1; }, 2000ms);
  ASSERT_TRUE(board);
  EXPECT_TRUE((*board)["me"].is_null());
}

// The top-level keys of the next message, which must be a patch.
std::optional<Json> nextPatch(EventStream& stream) {
  auto message = stream.nextEvent(2000ms);
  if (!message || message->event != "patch") return std::nullopt;
  auto keys = parseJSON(message->data);
  if (!keys.ok()) return std::nullopt;
  return *keys;
}

// Two seated companies in the first period; the first one's token.
std::string twoCompaniesPlaying(const LiveServer& server) {
  const std::string token = registerSolo(server, "张三", "甲公司");
  registerSolo(server, "李四", "乙公司");
  EXPECT_EQ(server.teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);
  return token;
}

TEST(EventsPatches, AStreamGetsTheBoardAgainOnlyAfterItChanged) {
  LiveServer server;
  const std::string token = twoCompaniesPlaying(server);
  EventStream page(server.port(), "/events?token=" + token);
  ASSERT_TRUE(page.nextData());
  const Json boardBefore = (*page.view())["board"];
  drain(page);

  // A second company's member page opening changes nothing this page shows.
  EventStream other(server.port(), "/events");
  EXPECT_FALSE(page.nextEvent(600ms)) << "a message although nothing changed";

  // The teacher's notice: the broadcast keys and the version, not the board.
  ASSERT_EQ(server.teacher({{"cmd", "broadcast"}, {"text", "注意时间"}})["ok"], true);
  auto notice = nextPatch(page);
  ASSERT_TRUE(notice);
  EXPECT_EQ((*notice)["broadcast"], "注意时间");
  EXPECT_TRUE(notice->contains("version"));
  EXPECT_FALSE(notice->contains("board"));
  EXPECT_FALSE(notice->contains("rules"));
  EXPECT_FALSE(notice->contains("me"));

  // Finishing stage 1 moves the company on the board: its changed row comes,
  // within a second, as a patch of the board the page holds.
  ASSERT_EQ(server.act({{"action", "finish_stage1"}, {"token", token}})["ok"], true);
  auto moved = nextPatch(page);
  ASSERT_TRUE(moved);
  // The company's changed fields alone: the stage among them, not the rest.
  EXPECT_FALSE(moved->contains("me"));
  EXPECT_EQ((*moved)["$me"]["stage"], 2);
  EXPECT_FALSE((*moved)["$me"].contains("name"));
  EXPECT_EQ((*page.view())["me"]["stage"], 2);
  EXPECT_EQ(page.companyPatches(), 1);
  EXPECT_FALSE(moved->contains("rules"));
  EXPECT_FALSE(moved->contains("board"));
  if (!moved->contains("$board")) moved = nextPatch(page);  // held back for the rest of the second
  ASSERT_TRUE(moved);
  ASSERT_TRUE(moved->contains("$board")) << moved->dump();
  const Json& rows = (*moved)["$board"]["rows"];
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], (*page.view())["me"]["id"]);
  EXPECT_EQ(rows[0]["stage"], 2);
  EXPECT_FALSE(rows[0].contains("name"));  // the changed fields alone
  EXPECT_EQ(page.boardPatches(), 1);
  Json boardAfter = boardBefore;
  for (Json& row : boardAfter)
    if (row["id"] == rows[0]["id"]) row["stage"] = 2;
  EXPECT_EQ((*page.view())["board"], boardAfter);
  EXPECT_EQ((*page.view())["board"], nextDoc(EventStream(server.port(), "/events?token=" + token))["board"]);
}

// The students' board changes at most once a second, its changed rows alone;
// the console and the screen show every change at once.
TEST(EventsPatches, TheStudentsBoardComesAtMostOnceASecond) {
  LiveServer server;
  const std::string token = twoCompaniesPlaying(server);
  EventStream student(server.port(), "/events?token=" + token);
  EventStream screen(server.port(), "/events?role=screen");
  ASSERT_TRUE(student.nextData());
  ASSERT_TRUE(screen.nextData());
  drain(student);
  drain(screen);

  // Three board changes 300 ms apart: each on the screen in its own view.
  const auto start = std::chrono::steady_clock::now();
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(server.teacher({{"cmd", "adjust_cash"}, {"compId", 2}, {"n", 100 * n}, {"reason", "奖励"}})["ok"], true);
    const Json before = (*screen.view())["board"];
    ASSERT_TRUE(screen.waitFor([&](const Json& j) { return j["board"] != before; }, 1000ms));
    std::this_thread::sleep_for(300ms);
  }
  const Json screenBoard = (*screen.view())["board"];
  // The student's board catches up, in at most two patches over the second.
  auto caughtUp = student.waitFor([&](const Json& j) { return j["board"] == screenBoard; }, 3000ms);
  ASSERT_TRUE(caughtUp);
  EXPECT_LE(student.boardPatches(), 2);
  EXPECT_GE(student.boardPatches(), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
}

// A stream that missed board changes (it joined late, or opened anew) gets
// the whole board and afterwards its patches: what it holds equals the whole
// view a page opened last receives.
TEST(EventsPatches, AStreamThatMissedBoardChangesConvergesToTheWholeView) {
  LiveServer server;
  const std::string token = twoCompaniesPlaying(server);
  EventStream early(server.port(), "/events?token=" + token);
  ASSERT_TRUE(early.nextData());
  auto changeBoard = [&](int n) {
    ASSERT_EQ(server.teacher({{"cmd", "adjust_cash"}, {"compId", 1 + n % 2}, {"n", 10 + n}, {"reason", "奖励"}})["ok"],
              true);
    std::this_thread::sleep_for(400ms);
  };
  for (int n = 0; n < 4; ++n) changeBoard(n);
  EventStream late(server.port(), "/events?token=" + token);  // missed every change so far
  ASSERT_TRUE(late.nextData());
  for (int n = 4; n < 8; ++n) changeBoard(n);
  std::this_thread::sleep_for(1200ms);  // the last board published
  drain(early);
  drain(late);
  EXPECT_GE(early.boardPatches(), 2);
  EXPECT_GE(late.boardPatches(), 1);
  const Json whole = nextDoc(EventStream(server.port(), "/events?token=" + token));
  ASSERT_TRUE(early.view());
  ASSERT_TRUE(late.view());
  drain(early);
  drain(late);
  EXPECT_EQ(*early.view(), whole);
  EXPECT_EQ(*late.view(), whole);
}

// The rule book comes with a stream's first view and again only when the
// rules change, on the student's page and on the console.
TEST(EventsPatches, TheRuleBookComesFirstAndAgainOnlyWithChangedRules) {
  LiveServer server;
  const std::string token = twoCompaniesPlaying(server);
  for (const std::string& target : {"/events?token=" + token, std::string("/events?role=teacher")}) {
    SCOPED_TRACE(target);
    EventStream page(server.port(), target);
    ASSERT_TRUE(page.nextData());
    Json rules = (*page.view())["rules"];
    EXPECT_EQ((*page.view())["ruleBook"]["products"][0]["maxPrice"], rules["p1MaxPrice"]);
    drain(page);

    ASSERT_EQ(server.teacher({{"cmd", "adjust_cash"}, {"compId", 1}, {"n", 1}, {"reason", "奖励"}})["ok"], true);
    auto figures = nextPatch(page);
    ASSERT_TRUE(figures);
    EXPECT_FALSE(figures->contains("ruleBook"));

    rules["p1MaxPrice"] = rules["p1MaxPrice"].get<int>() + 9;
    ASSERT_EQ(server.teacher({{"cmd", "update_rules"}, {"rules", rules}})["ok"], true);
    auto changed = nextPatch(page);
    ASSERT_TRUE(changed);
    ASSERT_TRUE(changed->contains("ruleBook"));
    EXPECT_EQ((*changed)["ruleBook"]["products"][0]["maxPrice"], rules["p1MaxPrice"]);
  }
}

// A page kept open through a series of changes holds, merged from its
// patches, exactly the whole view a page opened afterwards receives.
TEST(EventsPatches, MergedViewEqualsTheWholeViewAndAReconnectGetsItWhole) {
  LiveServer server;
  const std::string token = twoCompaniesPlaying(server);
  for (const std::string& target : {"/events?token=" + token, std::string("/events?role=teacher"),
                                   std::string("/events?role=screen"), std::string("/events")}) {
    SCOPED_TRACE(target);
    EventStream kept(server.port(), target);
    ASSERT_TRUE(kept.nextData());
    const std::vector<Json> changes = {
        {{"cmd", "broadcast"}, {"text", "第一条"}, {"popup", true}},
        {{"cmd", "set_timer"}, {"n", 90}, {"text", "挑单"}},
        {{"cmd", "adjust_cash"}, {"compId", 1}, {"n", 5}, {"reason", "奖励"}},
        {{"cmd", "broadcast"}, {"text", "只给乙"}, {"compId", 2}},
        {{"cmd", "pause"}},
    };
    for (const Json& change : changes) {
      ASSERT_EQ(server.teacher(change)["ok"], true) << change;
      std::this_thread::sleep_for(250ms);
    }
    ASSERT_EQ(server.act({{"action", "borrow_short"}, {"n", 10}, {"token", token}})["ok"], false);  // paused
    drain(kept);

    EventStream fresh(server.port(), target);
    auto whole = fresh.nextEvent();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->event, "");
    EXPECT_EQ(fresh.rawText().rfind("retry: 2000\ndata: {", 0), 0u);
    drain(kept);
    ASSERT_TRUE(kept.view());
    EXPECT_EQ(*kept.view(), *parseJSON(whole->data));
    ASSERT_EQ(server.teacher({{"cmd", "pause"}})["ok"], true);  // resumes
  }
}

// A gzip stream inflates, chunk by chunk as it arrives, to exactly the text a
// plain stream receives for the same changes, and costs far fewer bytes.
TEST(EventsGzip, InflatesToTheTextOfAPlainStream) {
  LiveServer server;
  const std::string token = twoCompaniesPlaying(server);
  struct Pair {
    std::string target;
    std::unique_ptr<EventStream> plain, gzip;
    size_t plainFrom = 0, gzipFrom = 0;
  };
  std::vector<Pair> pairs;
  for (const std::string& target : {"/events?token=" + token, std::string("/events?role=teacher"),
                                   std::string("/events?role=screen"), std::string("/events")})
    pairs.push_back({target, std::make_unique<EventStream>(server.port(), target),
                     std::make_unique<EventStream>(server.port(), target, kAcceptsGzip)});
  for (Pair& p : pairs) {
    SCOPED_TRACE(p.target);
    EXPECT_EQ(p.plain->headers().count("content-encoding"), 0u);
    EXPECT_EQ(p.gzip->headers().at("content-encoding"), "gzip");
    ASSERT_TRUE(p.gzip->nextData());
    EXPECT_EQ(p.gzip->rawText().rfind("retry: 2000\ndata: {", 0), 0u);
  }
  // Once both streams of a pair have written the same view, both write the
  // same messages.
  for (Pair& p : pairs) {
    drain(*p.plain);
    drain(*p.gzip);
  }
  for (Pair& p : pairs) {
    drain(*p.plain);
    drain(*p.gzip);
    p.plainFrom = p.plain->rawText().size(), p.gzipFrom = p.gzip->rawText().size();
  }
  const std::vector<std::pair<Json, Json>> changes = {
      {{{"cmd", "broadcast"}, {"text", "第一条"}, {"popup", true}}, {}},
      {{}, {{"action", "finish_stage1"}, {"token", token}}},  // moves the board
      {{{"cmd", "adjust_cash"}, {"compId", 2}, {"n", 5}, {"reason", "奖励"}}, {}},
      {{}, {{"action", "buy_raw"}, {"strParam", "R1"}, {"n", 2}, {"token", token}}},
      {{{"cmd", "set_timer"}, {"n", 90}, {"text", "挑单"}}, {}},
  };
  for (const auto& [command, action] : changes) {
    if (!command.is_null()) {
      ASSERT_EQ(server.teacher(command)["ok"], true) << command;
    }
    if (!action.is_null()) {
      ASSERT_EQ(server.act(action)["ok"], true) << action;
    }
    std::this_thread::sleep_for(250ms);
  }
  for (Pair& p : pairs) {
    SCOPED_TRACE(p.target);
    drain(*p.plain);
    drain(*p.gzip);
    // Heartbeats come on each stream's own clock; on a slow machine one may
    // fall inside the run on one stream only.
    const auto withoutHeartbeats = [](std::string text) {
      for (size_t at; (at = text.find(": hb\n\n")) != std::string::npos;) text.erase(at, 6);
      return text;
    };
    const std::string plainText = withoutHeartbeats(p.plain->rawText().substr(p.plainFrom));
    EXPECT_NE(plainText.find("event: patch\n"), std::string::npos);
    EXPECT_EQ(withoutHeartbeats(p.gzip->rawText().substr(p.gzipFrom)), plainText);
    ASSERT_TRUE(p.gzip->view());
    EXPECT_EQ(*p.gzip->view(), *p.plain->view());
    // Over the whole stream; a visitor's patches of a few board fields are so
    // short that the framing of a stored block may outweigh what deflate
    // saves on them.
    EXPECT_LT(p.gzip->bodyBytes(), p.plain->bodyBytes());
  }
}

TEST(EventsOnline, MemberOnlineWhileAnyOfItsStreamsIsOpen) {
  LiveServer server;
  const std::string token = registerSolo(server, "张三", "甲公司");
  EventStream teacher(server.port(), "/events?role=teacher");
  auto first = std::make_unique<EventStream>(server.port(), "/events?token=" + token);
  auto second = std::make_unique<EventStream>(server.port(), "/events?token=" + token);
  ASSERT_TRUE(teacher.waitFor(ceoOnline, 2000ms));
  auto mine = second->waitFor([](const Json& j) { return j["me"]["members"][0]["online"] == true; }, 2000ms);
  EXPECT_TRUE(mine);

  // Closing one of two streams leaves the member online: nothing the
  // teacher page shows changes.
  drain(teacher);
  first.reset();
  drain(teacher);
  ASSERT_TRUE(teacher.view());
  EXPECT_TRUE(ceoOnline(*teacher.view()));

  // Closing the last one is noticed at once, not at the next heartbeat.
  second.reset();
  EXPECT_TRUE(teacher.waitFor([](const Json& j) { return !ceoOnline(j); }, 1000ms));
}

// A client that opens a stream with a tiny receive buffer and never reads it.
class StalledReader {
 public:
  StalledReader(int port, const std::string& target) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Small segments and a small window keep the server's send buffer small.
    int small = 2048;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    int segment = 536;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(::send(fd_, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    localPort_ = ntohs(addr.sin_port);
  }
  ~StalledReader() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int localPort() const { return localPort_; }
  // Everything that arrives within the time (the reader finally reads).
  std::string readFor(std::chrono::milliseconds time) {
    std::string text;
    char buf[65536];
    for (auto until = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < until;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    return text;
  }

 private:
  int fd_ = -1;
  int localPort_ = 0;
};

// Bytes the server has written to the connection from clientPort that the
// client has not taken in: the server's socket send queue, as the kernel
// reports it.
long serverSendQueue(int serverPort, int clientPort) {
  for (const char* table : {"/proc/net/tcp6", "/proc/net/tcp"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      fields >> slot >> local >> remote >> state >> queues;
      auto portOf = [](const std::string& address) {
        return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
      };
      if (portOf(local) == serverPort && portOf(remote) == clientPort)
        return std::stol(queues.substr(0, queues.find(':')), nullptr, 16);
    }
  }
  return -1;
}

// A page that never reads its stream, beside a teacher page that does.
class EventsStalledReader : public ::testing::Test {
 protected:
  EventsStalledReader()
      : token_(registerSolo(server_, "张三", "公司0")),
        teacher_(server_.port(), "/events?role=teacher"),
        stalled_(server_.port(), "/events?token=" + token_) {}

  // Registers one more company and waits until the teacher page shows it.
  std::optional<Json> change(std::chrono::milliseconds within) {
    registerSolo(server_, "李四", "公司" + std::to_string(companies_++));
    return teacher_.waitFor([&](const Json& j) { return j["companies"].size() == size_t(companies_); }, within);
  }

  // Every registration changes the game and lengthens every document. Once
  // the stalled connection is full, the server's unsent bytes for it stop
  // growing: its write waits. The student's stream carries only what changed
  // (a board row at most once a second), so filling it takes a few dozen
  // registrations; on a slow machine under the thread sanitizer that is
  // more than a minute.
  bool fillUntilStalled() {
    long queued = 0;
    int unchanged = 0;
    for (auto until = std::chrono::steady_clock::now() + 150s; std::chrono::steady_clock::now() < until;) {
      if (!change(2000ms)) return false;
      const long now = serverSendQueue(server_.port(), stalled_.localPort());
      unchanged = now > 0 && now == queued ? unchanged + 1 : 0;
      queued = now;
      if (unchanged == 3) return true;
    }
    return false;
  }

  LiveServer server_;
  int companies_ = 1;
  std::string token_;
  EventStream teacher_;
  StalledReader stalled_;
};

TEST_F(EventsStalledReader, HoldsUpNeitherTheServerNorOtherStreams) {
  ASSERT_TRUE(teacher_.waitFor(ceoOnline, 2000ms));
  ASSERT_TRUE(fillUntilStalled()) << "the stalled connection never filled up";

  // With the stalled stream stuck, changes still reach the other page at once.
  for (int i = 0; i < 5; ++i) {
    auto seen = change(1000ms);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(ceoOnline(*seen));  // the stalled stream is still open
  }
  // Its closing is noticed although a write to it is still waiting.
  stalled_.close();
  EXPECT_TRUE(teacher_.waitFor([](const Json& j) { return !ceoOnline(j); }, 1000ms));
}

// The messages of a stream's text as a client read it. Each message is one
// chunk, so every "data: " line arrives whole.
std::vector<StreamEvent> messagesOf(const std::string& text) {
  constexpr std::string_view kPatchLine = "event: patch\n";
  std::vector<StreamEvent> messages;
  for (size_t at = text.find("data: "); at != std::string::npos; at = text.find("data: ", at + 1)) {
    const size_t end = text.find("\n\n", at);
    if (end == std::string::npos) break;
    const bool patch = at >= kPatchLine.size() && text.compare(at - kPatchLine.size(), kPatchLine.size(), kPatchLine) == 0;
    messages.push_back({patch ? "patch" : "", text.substr(at + 6, end - at - 6)});
  }
  return messages;
}

TEST_F(EventsStalledReader, AfterwardsWritesOnlyTheNewestView) {
  ASSERT_TRUE(fillUntilStalled());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(change(1000ms));

  // Read for longer than the second the students' board may be held back.
  const std::vector<StreamEvent> messages = messagesOf(stalled_.readFor(2000ms));
  PageView page;
  for (const StreamEvent& message : messages) page.keep(message);
  ASSERT_TRUE(page.view());
  EXPECT_EQ((*page.view())["board"].size(), size_t(companies_));
  // Up to the change after which the stall showed (companies_ - 9), every
  // view may have been buffered, with the first message and the one on
  // joining; the eight changes after it came as one more message: the newest,
  // and the board held back for the rest of its second may follow as one
  // more. On a loaded machine the broadcaster may lag the changes, so the
  // stall shows up to three changes early and those views are still
  // buffered; the other four of the eight never come one by one.
  EXPECT_LE(messages.size() + 2, size_t(companies_)) << messages.size() << " messages for " << companies_ << " companies";
}

// A stream held up while the students' board went through several versions
// gets the whole board when it reads again (the patches it missed start from
// boards it never had), then patches: it ends with the whole view.
TEST_F(EventsStalledReader, MissedBoardVersionsStillConvergeToTheWholeView) {
  ASSERT_TRUE(fillUntilStalled());
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(change(1000ms));
    std::this_thread::sleep_for(400ms);
  }
  std::string text = stalled_.readFor(2000ms);
  ASSERT_TRUE(change(1000ms));  // one more board, now as a patch of rows
  text += stalled_.readFor(1500ms);

  PageView page;
  for (const StreamEvent& message : messagesOf(text)) page.keep(message);
  EXPECT_GE(page.boardPatches(), 1);
  ASSERT_TRUE(page.view()) << "a board patch did not fit the board the stream held";
  EXPECT_EQ(*page.view(), nextDoc(EventStream(server_.port(), "/events?token=" + token_)));
}

}  // namespace
}  // namespace qintara::testing
