// The action frame through the real server: the order of its checks, the
// per-company rate limit, concurrent founders racing for one company name,
// and malformed requests that must be refused without touching the company.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/new_game.h"
#include "support/live_server.h"
#include "base/json.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kLoggedOut = "登录状态已失效，请重新登录";
constexpr const char* kUnregistered = "公司尚未完成全部董事入驻与命名";
constexpr const char* kBankrupt = "本公司已处于破产保护状态，请联系老师处理";
constexpr const char* kNotStarted = "老师尚未宣布正式开局，请等待";
constexpr const char* kPaused = "老师已暂停全班操作，请看大屏幕";
constexpr const char* kTooFast = "操作太快，请稍候";
constexpr const char* kUnknown = "未知操作指令";
constexpr const char* kBadRequest = "请求格式错误";

Member seat(const char* role, const std::string& name, const std::string& token) {
  Member m;
  m.role = enumOf<Role>(role);
  m.name = name;
  m.pin = "1357";
  m.token = token;
  return m;
}

// A class in the given year with one company per state the frame tells apart:
//   1 "甲"  solo, working in stage 1                       tok-ok
//   2 "乙"  not registered (also bankrupt and in stage 0)  tok-unreg
//   3 "丙"  bankrupt (also in stage 0)                     tok-bankrupt
//   4 "丁"  registered but still in stage 0                tok-waiting
//   5 "戊"  group company in stage 1                       tok-cfo, tok-cmo
void writeClass(const fs::path& dataDir, int year) {
  Game g = newGame("c1", "一班", "simple");
  g.year = year;
  g.half = 1;
  auto add = [&](const char* mode, const char* name, bool registered, bool bankrupt, int stage) -> Company& {
    Company c = newCompany(g.nextId++, enumOf<CompanyMode>(mode), name, "", g.rules);
    c.registered = registered;
    c.bankrupt = bankrupt;
    c.stage = stage;
    g.companies.push_back(c);
    return g.companies.back();
  };
  add("solo", "甲", true, false, 1).members[Role::kCEO] = seat("CEO", "老板甲", "tok-ok");
  add("solo", "乙", false, true, 0).members[Role::kCEO] = seat("CEO", "老板乙", "tok-unreg");
  add("solo", "丙", true, true, 0).members[Role::kCEO] = seat("CEO", "老板丙", "tok-bankrupt");
  add("solo", "丁", true, false, 0).members[Role::kCEO] = seat("CEO", "老板丁", "tok-waiting");
  Company& group = add("trio", "戊", true, false, 1);
  group.inviteCode = "4821";
  group.members[Role::kCFO] = seat("CFO", "财务戊", "tok-cfo");
  group.members[Role::kCMO] = seat("CMO", "营销戊", "tok-cmo");
  fs::create_directories(dataDir / "classes");
  std::ofstream(dataDir / "classes" / "c1.json") << toIndentedJSONText(Json(g));
  std::ofstream(dataDir / "active_class.txt") << "c1";
}

Json act(const LiveServer& server, const std::string& token, const std::string& action) {
  return server.act({{"token", token}, {"action", action}});
}

// One action with the times it was sent and answered.
struct Timed {
  Json reply;
  Clock::time_point sent;
  Clock::time_point answered;
};

Timed timedAct(const LiveServer& server, const std::string& token, const std::string& action) {
  Timed t;
  t.sent = Clock::now();
  t.reply = act(server, token, action);
  t.answered = Clock::now();
  return t;
}

// Waits out the rate limit of a company whose last request was answered at `last`.
void clearWindow(Clock::time_point last) { std::this_thread::sleep_until(last + milliseconds(130)); }

TEST(StudentFrameHttp, ChecksRunInOrderBeforeAndDuringAPause) {
  TempDir dir;
  writeClass(dir.path(), 0);
  {
    // Before the class starts every registered company waits, whatever its stage.
    LiveServer server(LiveServer::Config{{}, {}, dir.path()});
    EXPECT_EQ(act(server, "tok-ok", "finish_stage1")["msg"], kNotStarted);
    EXPECT_EQ(act(server, "tok-cfo", "no_such_action")["msg"], kNotStarted);
    ASSERT_EQ(server.interrupt(), 0);
  }
  // Edit the saved class file into its first year and start again on it.
  const fs::path file = dir.path() / "classes" / "c1.json";
  auto parsed = parseJSON(readFileText(file));
  ASSERT_TRUE(parsed.ok());
  Json saved = *parsed;
  saved["year"] = 1;
  std::ofstream(file) << saved.dump(2);
  LiveServer server(LiveServer::Config{{}, {}, dir.path()});

  struct Row {
    const char* token;
    const char* action;
    const char* running;  // the reply while the class runs
    const char* paused;   // the reply while it is paused
  };
  const Row rows[] = {
      {"", "finish_stage1", kLoggedOut, kLoggedOut},
      {"tok-unknown", "finish_stage1", kLoggedOut, kLoggedOut},
      {"tok-o", "finish_stage1", kLoggedOut, kLoggedOut},  // a prefix of a real token
      {"tok-unreg", "finish_stage1", kUnregistered, kUnregistered},
      {"tok-bankrupt", "finish_stage1", kBankrupt, kBankrupt},
      {"tok-waiting", "finish_stage1", kNotStarted, kNotStarted},
      {"tok-ok", "no_such_action", kUnknown, kPaused},
      {"tok-cmo", "Finish_stage1", kUnknown, kPaused},  // names are case-sensitive
  };
  auto runRows = [&](bool paused) {
    for (const Row& row : rows) {
      Json reply = act(server, row.token, row.action);
      EXPECT_EQ(reply["ok"], false) << row.token;
      EXPECT_EQ(reply["msg"], paused ? row.paused : row.running) << row.token << " paused=" << paused;
      EXPECT_EQ(reply.size(), 2u) << reply.dump();
    }
  };
  auto companies = [&] {
    Json all = Json::array();
    for (int id = 1; id <= 5; ++id) all.push_back(server.get("/api/teacher/company?id=" + std::to_string(id)).json());
    return all;
  };
  const Json before = companies();
  ASSERT_EQ(before[4]["name"], "戊") << before[4].dump();
  runRows(false);
  Json missingToken = server.act({{"action", "finish_stage1"}});
  EXPECT_EQ(missingToken["msg"], kLoggedOut);

  EXPECT_EQ(server.teacher({{"cmd", "pause"}})["ok"], true);
  runRows(true);
  EXPECT_EQ(server.teacher({{"cmd", "pause"}})["ok"], true);  // resumes

  // Nothing of this reached a company's books.
  EXPECT_EQ(companies(), before);
  clearWindow(Clock::now());
  EXPECT_EQ(act(server, "tok-ok", "finish_stage1")["msg"], "已进入第 2 阶段");
}

TEST(StudentFrameHttp, RateLimitIsPerCompanyAndCountsFromTheLastRequestThatPassedTheGates) {
  TempDir dir;
  writeClass(dir.path(), 1);
  LiveServer server(LiveServer::Config{{}, {}, dir.path()});

  // Two members of one company back to back: the second waits. Another
  // company is not held up.
  Timed first = timedAct(server, "tok-cfo", "no_such_action");
  Timed second = timedAct(server, "tok-cmo", "no_such_action");
  Json other = act(server, "tok-ok", "no_such_action");
  EXPECT_EQ(first.reply["msg"], kUnknown);
  if (second.answered - first.sent < milliseconds(120)) {
    EXPECT_EQ(second.reply["msg"], kTooFast);
  }
  EXPECT_EQ(other["msg"], kUnknown);

  // An action refused by its stage gate still counts.
  clearWindow(second.answered);
  Timed gated = timedAct(server, "tok-cfo", "finish_stage2");
  Timed next = timedAct(server, "tok-cmo", "no_such_action");
  EXPECT_EQ(gated.reply["msg"], "当前不在第 2 阶段");
  if (next.answered - gated.sent < milliseconds(120)) {
    EXPECT_EQ(next.reply["msg"], kTooFast);
  }

  // A refusal by a class-wide check (the pause) comes before the limit and
  // does not count: the first request after resuming passes at once.
  clearWindow(Clock::now());
  ASSERT_EQ(server.teacher({{"cmd", "pause"}})["ok"], true);
  EXPECT_EQ(act(server, "tok-cfo", "no_such_action")["msg"], kPaused);
  ASSERT_EQ(server.teacher({{"cmd", "pause"}})["ok"], true);
  EXPECT_EQ(act(server, "tok-cmo", "no_such_action")["msg"], kUnknown);

  // A refusal by the limit does not restart the window: a request 120 ms
  // after the accepted one passes although it comes sooner after the refused
  // one. Needs answers within a few tens of milliseconds; a machine too
  // loaded for that gets further tries.
  bool timed = false;
  for (int attempt = 0; attempt < 5 && !timed; ++attempt) {
    clearWindow(Clock::now());
    Timed accepted = timedAct(server, "tok-cfo", "no_such_action");
    std::this_thread::sleep_until(accepted.answered + milliseconds(40));
    Timed refused = timedAct(server, "tok-cmo", "no_such_action");
    std::this_thread::sleep_until(accepted.answered + milliseconds(125));
    Timed third = timedAct(server, "tok-cfo", "no_such_action");
    timed = refused.answered < accepted.sent + milliseconds(120) &&
            third.answered < refused.sent + milliseconds(120);
    if (!timed) continue;
    EXPECT_EQ(accepted.reply["msg"], kUnknown);
    EXPECT_EQ(refused.reply["msg"], kTooFast);
    EXPECT_EQ(third.reply["msg"], kUnknown);
  }
  if (!timed) GTEST_SKIP() << "loopback answers too slow to time the window";
}

TEST(StudentFrameHttp, ConcurrentFoundersOfOneNameGetOneCompany) {
  LiveServer server;
  constexpr int kFounders = 8;
  std::vector<Json> replies(kFounders);
  std::vector<std::thread> threads;
  for (int i = 0; i < kFounders; ++i)
    threads.emplace_back([&, i] {
      replies[i] = server.post("/api/register", Json{{"action", "create_solo"},
                                                     {"personName", "学生" + std::to_string(i)},
                                                     {"compName", "同名公司"}}).json();
    });
  for (auto& t : threads) t.join();

  int won = 0;
  for (const Json& r : replies) {
    if (r["ok"] == true) {
      ++won;
      EXPECT_EQ(r["msg"], "公司注册成功");
    } else {
      EXPECT_EQ(r["msg"], "该公司名称已被注册，请换一个") << r.dump();
    }
  }
  EXPECT_EQ(won, 1);

  ASSERT_EQ(server.interrupt(), 0);
  int named = 0;
  for (const auto& entry : fs::directory_iterator(server.dataDir() / "classes")) {
    if (entry.path().extension() != ".json") continue;
    auto game = decodeRecordText<Game>(readFileText(entry.path()));
    ASSERT_TRUE(game.ok()) << game.error();
    for (const Company& c : game->companies) named += c.name == "同名公司";
  }
  EXPECT_EQ(named, 1);
}

TEST(StudentFrameHttp, MalformedRequestsAreRefusedAndChangeNothing) {
  TempDir dir;
  writeClass(dir.path(), 1);
  LiveServer server(LiveServer::Config{{}, {}, dir.path()});
  auto company = [&] { return server.get("/api/teacher/company?id=1").json(); };
  auto logs = [&] { return server.get("/api/logs?token=tok-ok").json(); };
  const Json companyBefore = company();
  const Json logsBefore = logs();
  ASSERT_EQ(logsBefore["ok"], true);

  // A valid borrowing request cut off by the body limit.
  Json huge = {{"token", "tok-ok"}, {"action", "borrow_short"}, {"n", 10}, {"strParam", std::string(1 << 20, 'x')}};
  const std::string borrowPrefix = R"({"token":"tok-ok","action":"borrow_short",)";
  struct Case {
    const char* what;
    std::string body;
    const char* msg;
  };
  const Case cases[] = {
      {"amount as text", borrowPrefix + R"("n":"10"})", kBadRequest},
      {"fractional amount", borrowPrefix + R"("n":10.5})", kBadRequest},
      {"amount in exponent form", borrowPrefix + R"("n":1e1})", kBadRequest},
      {"amount above 32 bits", borrowPrefix + R"("n":2147483648})", kBadRequest},
      {"amount below 32 bits", borrowPrefix + R"("n":-2147483649})", kBadRequest},
      {"amount beyond 64 bits", borrowPrefix + R"("n":123456789012345678901234567890})", kBadRequest},
      {"term as boolean", R"({"token":"tok-ok","action":"borrow_long","n":10,"term":true})", kBadRequest},
      {"token as number", R"({"token":7,"action":"borrow_short","n":10})", kBadRequest},
      {"action as object", R"({"token":"tok-ok","action":{},"n":10})", kBadRequest},
      {"array body", R"([{"token":"tok-ok","action":"borrow_short","n":10}])", kBadRequest},
      {"string body", R"("borrow_short")", kBadRequest},
      {"broken JSON", borrowPrefix + R"("n":10)", kBadRequest},
      {"empty body", "", kBadRequest},
      {"1 MiB body", huge.dump(), kBadRequest},
      {"missing token", R"({"action":"borrow_short","n":10})", kLoggedOut},
      {"unknown action", R"({"token":"tok-ok","action":"borrow_more","n":10})", kUnknown},
  };
  for (const Case& c : cases) {
    HttpResult result = httpRequest(server.port(), "POST", "/api/act", c.body,
                                    HttpOptions{{{"Content-Type", "application/json"}}});
    EXPECT_EQ(result.status, 200) << c.what;
    Json reply = result.json();
    EXPECT_EQ(reply["ok"], false) << c.what;
    EXPECT_EQ(reply["msg"], c.msg) << c.what;
  }
  // The 32-bit edges themselves are well formed and refused by the action.
  clearWindow(Clock::now());
  EXPECT_EQ(server.act({{"token", "tok-ok"}, {"action", "borrow_short"}, {"n", 2147483647}})["msg"],
            "请输入 1～1000 万之间的贷款金额");
  clearWindow(Clock::now());
  EXPECT_EQ(server.act({{"token", "tok-ok"}, {"action", "repay_loan"}, {"n", -2147483648LL}})["msg"],
            "请输入正确的还款金额");

  EXPECT_EQ(company(), companyBefore);
  EXPECT_EQ(logs(), logsBefore);

  // The same company still acts normally, so the comparison above could see a change.
  clearWindow(Clock::now());
  EXPECT_EQ(server.act({{"token", "tok-ok"}, {"action", "borrow_short"}, {"n", 10}})["msg"], "短期贷款 +10万成功");
  EXPECT_EQ(company()["cash"], companyBefore["cash"].get<int>() + 10);
}

}  // namespace
}  // namespace qintara::testing
