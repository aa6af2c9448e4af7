// A whole class behind one address, as a school router or lab Wi-Fi that
// translates addresses shows it to the server: the lab is a network namespace
// of the test's own (support/remote_host.h), every student a client from its
// one address. The class registers at once, every page keeps its event
// stream with a kept-alive connection beside it and every action is
// answered; a flood from the same address is still held off; one student's
// typos never lock a classmate out, and the teacher's PIN reset lets a
// student in whatever the address did before.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "support/live_server.h"
#include "support/raw_client.h"
#include "support/remote_host.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kLab = 0;    // the lab's one address
constexpr int kOther = 1;  // a computer of its own

constexpr const char* kWrongPin = "4 位登录口令不正确，如忘记请联系老师重置";
constexpr const char* kPinWait = "口令输错次数过多，请 10 分钟后再试，或请老师重置口令";
constexpr const char* kWrongCode = "找不到该邀请码对应的公司，请核对";

Json solo(const std::string& person, const std::string& company, const std::string& pin = "") {
  return {{"action", "create_solo"}, {"personName", person}, {"compName", company}, {"pin", pin}};
}
Json trio(const std::string& person, const std::string& company) {
  return {{"action", "create_trio"}, {"personName", person}, {"role", "CEO"}, {"compName", company}};
}
Json join(const std::string& person, const std::string& code) {
  return {{"action", "join_trio"}, {"personName", person}, {"role", "CFO"}, {"inviteCode", code}};
}
Json relogin(const std::string& company, const std::string& person, const std::string& pin) {
  return {{"action", "relogin"}, {"compName", company}, {"personName", person}, {"pin", pin}};
}

int cashOf(const Json& view) { return view.contains("me") && view["me"].is_object() ? view["me"].value("cash", -1) : -1; }

// One student's page: its event stream and the kept-alive connection beside
// it, both from the lab's address.
struct Page {
  std::string token;
  std::unique_ptr<EventStream> stream;
  std::unique_ptr<KeepAliveClient> requests;
};

class SharedAddress : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remote.ready()) GTEST_SKIP() << "network namespaces not available (needs root and iproute2)";
    // Connections wait a minute for their request here, so that those of a
    // flood the server keeps stay while the test counts them.
    server.emplace(LiveServer::Config{{}, {{"QINTARA_REQUEST_TIMEOUT_MS", "60000"}}, std::nullopt});
    ASSERT_EQ(server->teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
  }

  Json registerFrom(int client, const Json& body) {
    return remote.request(server->port(), "POST", "/api/register", toJSONText(body), {}, client).json();
  }
  KeepAliveClient keptAlive(int client = kLab) const {
    return KeepAliveClient(remote.connect(server->port(), client), remote.serverIp());
  }
  // Opens the page of a student with this token from the lab: the stream,
  // its first view with the student's company, and a health request on the
  // connection beside it.
  Page openPage(const std::string& token) {
    Page page;
    page.token = token;
    HttpOptions options;
    options.connect = [this] { return remote.connect(server->port(), kLab); };
    page.stream = std::make_unique<EventStream>(server->port(), "/events?token=" + token, options);
    page.requests = std::make_unique<KeepAliveClient>(keptAlive());
    EXPECT_EQ(page.requests->request("GET", "/api/health").status, 200);
    return page;
  }
  // An action on the page's kept-alive connection, answered ok, and the
  // stream showing its result.
  void expectBorrowShown(Page& page) {
    std::optional<Json> before = page.stream->view();
    if (!before || cashOf(*before) < 0) before = page.stream->waitFor([](const Json& d) { return cashOf(d) >= 0; });
    ASSERT_TRUE(before.has_value()) << "no view with the company on the stream";
    Json act = {{"token", page.token}, {"action", "borrow_short"}, {"n", 1}};
    Json answer = page.requests->request("POST", "/api/act", toJSONText(act)).json();
    ASSERT_EQ(answer["ok"], true) << answer;
    const int wanted = cashOf(*before) + 1;
    EXPECT_TRUE(page.stream->waitFor([&](const Json& d) { return cashOf(d) == wanted; }).has_value());
  }
  // Registers students from the lab, all at once, one thread each; their
  // answers in order.
  std::vector<Json> registerAtOnce(const std::vector<Json>& bodies) {
    std::vector<Json> answers(bodies.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < bodies.size(); ++i)
      threads.emplace_back([&, i] { answers[i] = registerFrom(kLab, bodies[i]); });
    for (auto& t : threads) t.join();
    return answers;
  }

  RemoteHost remote{2};
  std::optional<LiveServer> server;
};

TEST_F(SharedAddress, ALabOfSixtyRegistersAtOnceAndEveryPageStreamsAndActs) {
  // Fifty-four found their companies at once (six of them group companies),
  // then six classmates join the group companies by their codes.
  std::vector<Json> founding;
  for (int i = 0; i < 54; ++i) {
    const std::string n = std::to_string(i);
    founding.push_back(i < 6 ? trio("组长" + n, "小组" + n) : solo("学生" + n, "公司" + n));
  }
  std::vector<Json> founded = registerAtOnce(founding);
  std::vector<Json> joining;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(founded[i]["ok"], true) << founded[i];
    joining.push_back(join("组员" + std::to_string(i), founded[i]["inviteCode"]));
  }
  std::vector<Json> answers = founded;
  for (Json& joined : registerAtOnce(joining)) answers.push_back(std::move(joined));
  for (const Json& a : answers) ASSERT_EQ(a["ok"], true) << a;
  ASSERT_EQ(server->teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);

  // Sixty pages, each an event stream and a kept-alive connection beside it,
  // all open at once from the one address.
  std::vector<Page> pages;
  for (const Json& a : answers) pages.push_back(openPage(a["token"]));
  for (Page& page : pages) expectBorrowShown(page);
  // Every connection still answers: a second round on the same connections.
  for (Page& page : pages) EXPECT_EQ(page.requests->request("GET", "/api/logs?token=" + page.token).json()["ok"], true);
}

TEST_F(SharedAddress, AFloodFromTheLabsAddressIsHeldOffWhileTheClassGoesOn) {
  constexpr int kStudents = 8;
  std::vector<Page> pages;
  std::vector<std::string> codes;
  for (int i = 0; i < kStudents; ++i) {
    Json a = registerFrom(kLab, i % 2 ? solo("学生" + std::to_string(i), "公司" + std::to_string(i))
                                      : trio("组长" + std::to_string(i), "小组" + std::to_string(i)));
    ASSERT_EQ(a["ok"], true) << a;
    if (a.contains("inviteCode")) codes.push_back(a["inviteCode"]);
    pages.push_back(openPage(a["token"]));
  }
  ASSERT_EQ(server->teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);
  int neighbours = 0;
  const auto classStillServed = [&](const std::string& situation) {
    SCOPED_TRACE(situation);
    for (Page& page : pages) expectBorrowShown(page);
    EXPECT_EQ(registerFrom(kOther, solo("邻班", "邻班公司" + std::to_string(++neighbours)))["ok"], true);
  };

  // A thousand registrations from the lab's address, on four connections:
  // the bucket lets a lab's worth through, not the flood.
  std::atomic<int> founded{0}, refused{0};
  const auto floodStart = std::chrono::steady_clock::now();
  std::vector<std::thread> flood;
  for (int t = 0; t < 4; ++t)
    flood.emplace_back([&, t] {
      KeepAliveClient c = keptAlive();
      for (int i = t; i < 1000; i += 4) {
        Json r = c.request("POST", "/api/register", toJSONText(solo("灌水", "灌水" + std::to_string(i)))).json();
        if (r["ok"] == true) ++founded;
        if (r.value("msg", "").rfind("本机注册企业过于频繁，请 ", 0) == 0) ++refused;
      }
    });
  for (auto& t : flood) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
  EXPECT_LE(founded, 120 - kStudents + static_cast<int>(seconds) + 1) << "in " << seconds << " s";
  EXPECT_EQ(founded + refused, 1000);
  classStillServed("after 1,000 registrations");

  // Ten thousand invitation codes under ever new names: a hundred are tried,
  // then the address waits.
  std::atomic<int> tried{0}, held{0};
  flood.clear();
  for (int t = 0; t < 4; ++t)
    flood.emplace_back([&, t] {
      KeepAliveClient c = keptAlive();
      for (int i = t; i < 10000; i += 4) {
        std::string code = std::to_string(1000 + i % 9000);
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) code = "0000";
        Json r = c.request("POST", "/api/register", toJSONText(join("猜" + std::to_string(i), code))).json();
        if (r["msg"] == kWrongCode) ++tried;
        if (r["msg"] == "邀请码输错次数过多，请 10 分钟后再试") ++held;
      }
    });
  for (auto& t : flood) t.join();
  EXPECT_EQ(tried, 100);
  EXPECT_EQ(held, 9900);
  classStillServed("after 10,000 code guesses");
  // The teacher sees the address wait, and lifts it: a classmate behind it
  // joins with the right code.
  EventStream teacher(server->port(), "/events?role=teacher");
  auto listed = teacher.waitFor([&](const Json& d) {
    for (const Json& w : d.value("waits", Json::array()))
      if (w["address"] == remote.clientIp(kLab) && w["what"] == "邀请码输错过多") return true;
    return false;
  });
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(registerFrom(kLab, join("迟到", codes[0]))["msg"], "邀请码输错次数过多，请 10 分钟后再试");
  std::string id;
  for (const Json& w : (*listed)["waits"])
    if (w["what"] == "邀请码输错过多") id = w["id"];
  ASSERT_EQ(server->teacher({{"cmd", "lift_wait"}, {"text", id}})["msg"], "已解除该等待");
  EXPECT_EQ(registerFrom(kLab, join("迟到", codes[0]))["ok"], true);

  // Five thousand connections from the lab's address: beside the class's own
  // (vouched for by their tokens), at most 128 anonymous ones stay open.
  const long fileLimit = ownFileLimit();
  setOwnFileLimit(std::max(fileLimit, 6000L));
  std::vector<RawConnection> opened;
  for (int i = 0; i < 5000; ++i) opened.push_back(RawConnection::adopt(remote.connect(server->port(), kLab)));
  int open = 0;
  for (RawConnection& c : opened)
    if (c.connected() && !c.closedWithin(20ms)) ++open;
  EXPECT_LE(open, 128 + 2 * kStudents) << "connections of the flood left open";
  EXPECT_GE(open, 100) << "the anonymous connections an address may hold";
  classStillServed("with 5,000 connections tried");
  opened.clear();
  setOwnFileLimit(fileLimit);
}

TEST_F(SharedAddress, TyposNeverLockAClassmateOutAndTheTeachersResetAlwaysLetsIn) {
  // Companies 1 to 3.
  ASSERT_EQ(registerFrom(kLab, solo("张三", "甲公司", "1357"))["ok"], true);
  ASSERT_EQ(registerFrom(kLab, solo("李四", "乙公司", "2468"))["ok"], true);
  ASSERT_EQ(registerFrom(kLab, solo("王五", "丙公司", "3579"))["ok"], true);
  // Twelve wrong PINs for one seat: that seat waits at the lab, its
  // classmate there gets in with the right PIN.
  for (int i = 0; i < 12; ++i) registerFrom(kLab, relogin("甲公司", "张三", std::to_string(2000 + i)));
  EXPECT_EQ(registerFrom(kLab, relogin("甲公司", "张三", "1357"))["msg"],
            "口令输错次数过多，请 5 分钟后再试，或请老师重置口令");
  EXPECT_EQ(registerFrom(kLab, relogin("乙公司", "李四", "2468"))["ok"], true);
  // Ten classmates mistype the invitation code once each; the eleventh, with
  // the right one, joins.
  Json group = registerFrom(kLab, trio("赵六", "丁小组"));
  ASSERT_EQ(group["ok"], true) << group;
  const std::string code = group["inviteCode"];
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(registerFrom(kLab, join("同学" + std::to_string(i), code == "9999" ? "9998" : "9999"))["msg"], kWrongCode);
  EXPECT_EQ(registerFrom(kLab, join("同学10", code))["ok"], true);

  // A hundred wrong PINs from the lab, ten at each of ten seats (张三's
  // above among them): the address waits, even for a student with the right
  // PIN, until the teacher resets that student's PIN.
  for (int seat = 0; seat < 9; ++seat) {
    const std::string n = std::to_string(seat);
    ASSERT_EQ(registerFrom(kLab, solo("学生" + n, "公司" + n, "1111"))["ok"], true);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(registerFrom(kLab, relogin("公司" + n, "学生" + n, "0000"))["msg"], kWrongPin);
  }
  EXPECT_EQ(registerFrom(kLab, relogin("丙公司", "王五", "3579"))["msg"], kPinWait);
  EXPECT_EQ(registerFrom(kOther, relogin("丙公司", "王五", "3579"))["ok"], true) << "another address does not wait";
  for (int company : {3, 1})
    ASSERT_EQ(server->teacher({{"cmd", "reset_pin"}, {"compId", company}, {"role", "CEO"}, {"pin", "8642"}})["ok"], true);
  EXPECT_EQ(registerFrom(kLab, relogin("丙公司", "王五", "8642"))["ok"], true);
  EXPECT_EQ(registerFrom(kLab, relogin("甲公司", "张三", "8642"))["ok"], true);
}

}  // namespace
}  // namespace qintara::testing
