// What one student's computer may do at the registration desk, against the
// real server, with the other computers of the room as addresses of a
// network namespace (support/remote_host.h): guessing invitation codes and
// PINs makes that computer wait and nobody else; a seat cannot be locked from
// another computer; the teacher's PIN reset lets its student in at once; a
// new game starts with no wait; founding is limited per computer and per
// class; a class whose invitation codes are all taken refuses at once. A
// whole class behind one address: robustness/shared_address_test.cpp.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/new_game.h"
#include "support/live_server.h"
#include "support/remote_host.h"
#include "base/json.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kGuesser = 0;   // the client address that guesses
constexpr int kStudent = 1;   // the address of the student who owns the seat

constexpr const char* kWrongPin = "4 位登录口令不正确，如忘记请联系老师重置";
constexpr const char* kPinWait = "口令输错次数过多，请 5 分钟后再试，或请老师重置口令";

Json solo(const std::string& person, const std::string& company, const std::string& pin = "") {
  return {{"action", "create_solo"}, {"personName", person}, {"compName", company}, {"pin", pin}};
}
Json trio(const std::string& person, const std::string& role, const std::string& company = "") {
  return {{"action", "create_trio"}, {"personName", person}, {"role", role}, {"compName", company}};
}
Json join(const std::string& person, const std::string& role, const std::string& code) {
  return {{"action", "join_trio"}, {"personName", person}, {"role", role}, {"inviteCode", code}};
}
Json relogin(const std::string& company, const std::string& person, const std::string& pin) {
  return {{"action", "relogin"}, {"compName", company}, {"personName", person}, {"pin", pin}};
}

// A class of the room: the real server, and computers to register from.
class Room : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remote.ready()) GTEST_SKIP() << "network namespaces not available (needs root and iproute2)";
    server.emplace();
  }
  // A registration from client address `client`, on a new connection as the
  // tests' requests are made. A connection that a loaded machine could not
  // make (no answer at all) is made again: what the tests check is the answer.
  Json registerFrom(int client, const Json& body) {
    HttpResult answer;
    for (int tries = 0; tries < 3 && answer.status == 0; ++tries)
      answer = remote.request(server->port(), "POST", "/api/register", toJSONText(body), {}, client);
    EXPECT_NE(answer.status, 0) << "no answer from the server";
    return answer.json();
  }
  Json registerHere(const Json& body) { return server->post("/api/register", body).json(); }

  RemoteHost remote{2};
  std::optional<LiveServer> server;
};

TEST_F(Room, GuessingCodesFromOneComputerStopsWhileAnotherJoinsAndFounds) {
  ASSERT_EQ(server->teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
  Json founded = registerFrom(kStudent, trio("钱七", "CFO"));
  ASSERT_EQ(founded["ok"], true) << founded;
  const std::string code = founded["inviteCode"];
  int wrong = 0;
  for (int guess = 1000; wrong < 10; ++guess) {
    if (std::to_string(guess) == code) continue;
    EXPECT_EQ(registerFrom(kGuesser, join("某", "CEO", std::to_string(guess)))["msg"], "找不到该邀请码对应的公司，请核对");
    ++wrong;
  }
  // Even the right code is refused now, from that computer only.
  EXPECT_EQ(registerFrom(kGuesser, join("某", "CEO", code))["msg"], "邀请码输错次数过多，请 5 分钟后再试");
  EXPECT_EQ(registerFrom(kStudent, join("孙八", "CEO", code))["ok"], true);
  EXPECT_EQ(registerFrom(kStudent, solo("周九", "邻座公司"))["ok"], true);
  // The placeholder name the class sees does not give the code away.
  EventStream screen(server->port(), "/events?role=screen");
  auto view = screen.waitFor([](const Json& d) { return d.dump().find("小组企业#1") != std::string::npos; });
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->dump().find("小组企业#" + code), std::string::npos);
}

TEST_F(Room, WrongPinsFromAnotherComputerNeverLockTheStudentOut) {
  ASSERT_EQ(registerFrom(kStudent, solo("张三", "甲公司", "1357"))["ok"], true);
  for (int i = 0; i < 12; ++i) {
    Json r = registerFrom(kGuesser, relogin("甲公司", "张三", std::to_string(2000 + i)));
    EXPECT_EQ(r["msg"], i < 10 ? kWrongPin : kPinWait) << i;
  }
  EXPECT_EQ(registerFrom(kGuesser, relogin("甲公司", "张三", "1357"))["msg"], kPinWait);
  EXPECT_EQ(registerFrom(kStudent, relogin("甲公司", "张三", "1357"))["ok"], true);
  EXPECT_EQ(registerHere(relogin("甲公司", "张三", "1357"))["ok"], true);
}

TEST_F(Room, TheTeachersPinResetLetsTheStudentInAtOnce) {
  ASSERT_EQ(registerFrom(kStudent, solo("张三", "甲公司", "1357"))["ok"], true);
  // The student forgot the PIN and tried until told to wait.
  for (int i = 0; i < 10; ++i) registerFrom(kStudent, relogin("甲公司", "张三", std::to_string(3000 + i)));
  EXPECT_EQ(registerFrom(kStudent, relogin("甲公司", "张三", "1357"))["msg"], kPinWait);
  Json reset = server->teacher({{"cmd", "reset_pin"}, {"compId", 1}, {"role", "CEO"}, {"pin", "8642"}});
  ASSERT_EQ(reset["ok"], true) << reset;
  EXPECT_EQ(registerFrom(kStudent, relogin("甲公司", "张三", "8642"))["ok"], true);
}

TEST_F(Room, ANewGameStartsWithNoWait) {
  ASSERT_EQ(registerFrom(kStudent, solo("张三", "甲公司", "1357"))["ok"], true);
  ASSERT_EQ(server->teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
  for (int i = 0; i < 10; ++i) registerFrom(kStudent, relogin("甲公司", "张三", std::to_string(4000 + i)));
  for (int i = 0; i < 10; ++i) registerFrom(kStudent, join("张三", "CEO", std::to_string(5000 + i)));
  for (int i = 0; i < 3; ++i) registerFrom(kStudent, solo("张三", "公司" + std::to_string(i)));
  ASSERT_EQ(registerFrom(kStudent, relogin("甲公司", "张三", "1357"))["msg"], kPinWait);

  ASSERT_EQ(server->teacher({{"cmd", "reset"}})["ok"], true);
  // Company 1 of the new game has the same name and number as before.
  ASSERT_EQ(registerFrom(kStudent, solo("张三", "甲公司", "1357"))["ok"], true);
  EXPECT_EQ(registerFrom(kStudent, relogin("甲公司", "张三", "1357"))["ok"], true);
  Json founded = registerFrom(kStudent, trio("李四", "CEO", "乙公司"));
  ASSERT_EQ(founded["ok"], true) << founded;
  EXPECT_EQ(registerFrom(kStudent, join("王五", "CMO", founded["inviteCode"]))["ok"], true);
}

TEST_F(Room, FoundingIsLimitedPerComputerByABucketALabDoesNotEmpty) {
  int founded = 0;
  Json refused;
  while (founded < 200) {
    refused = registerFrom(kGuesser, solo("甲", "公司" + std::to_string(founded)));
    if (refused["ok"] != true) break;
    ++founded;
  }
  EXPECT_GE(founded, 120) << "two labs of sixty found at once";
  EXPECT_LT(founded, 200);
  EXPECT_EQ(refused["msg"].get<std::string>().rfind("本机注册企业过于频繁，请 ", 0), 0u) << refused;
  EXPECT_EQ(registerFrom(kStudent, solo("乙", "邻座公司"))["ok"], true);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(registerHere(solo("师", "示范" + std::to_string(i)))["ok"], true) << i;
}

// A class file holding `companies` group companies with the invitation codes
// 1000, 1001, ..., named in active_class.txt.
void writeGroupClass(const fs::path& dataDir, int companies) {
  Game g = newGame("full", "满班", "simple");
  g.groupMode = GroupMode::kMixed;
  for (int i = 0; i < companies; ++i) {
    Company c = newCompany(g.nextId++, CompanyMode::kTrio, "组" + std::to_string(i), "", g.rules);
    c.registered = true;
    c.inviteCode = std::to_string(1000 + i);
    g.companies.push_back(std::move(c));
  }
  fs::create_directories(dataDir / "classes");
  std::ofstream(dataDir / "classes" / "full.json") << toJSONText(Json(g));
  std::ofstream(dataDir / "active_class.txt") << "full";
}

TEST(RegistrationCeilings, AClassTakesAThousandCompanies) {
  TempDir dir;
  writeGroupClass(dir.path(), 999);
  LiveServer server(LiveServer::Config{{}, {}, dir.path()});
  EXPECT_EQ(server.post("/api/register", solo("甲", "第一千家")).json()["ok"], true);
  for (const Json& body : {solo("乙", "第一千零一家"), trio("丙", "CEO", "又一家")})
    EXPECT_EQ(server.post("/api/register", body).json()["msg"], "本班注册企业数已达上限") << body;
}

TEST(RegistrationCeilings, AllInvitationCodesTakenIsRefusedAndTheServerAnswers) {
  TempDir dir;
  writeGroupClass(dir.path(), 9000);
  LiveServer server(LiveServer::Config{{}, {}, dir.path()});
  for (int i = 0; i < 3; ++i) {
    Json refused = server.post("/api/register", trio("戊", "CFO")).json();
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["msg"], "本班小组邀请码已用尽，请联系老师");
    const auto start = Clock::now();
    EXPECT_EQ(server.get("/api/health").status, 200);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  }
  // Joining a group company still works.
  EXPECT_EQ(server.post("/api/register", join("己", "CEO", "4321")).json()["ok"], true);
}

}  // namespace
}  // namespace qintara::testing
