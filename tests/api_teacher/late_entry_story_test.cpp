// Two lessons that go off the script, played through the real server under
// both rule presets: a company rescued from bankruptcy in a later period, and
// teams that register after the market has opened. After every teacher
// command and every team action, every company's books must balance
//   assets - liabilities = paid-in capital + retained earnings
//                          (+ the open period's profit in stages 1 to 3),
// and after each settlement every team that reports the figures of its own
// balanced books must pass.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/live_server.h"
#include "support/right_report.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

constexpr const char* kStartsNextPeriodLog = "本期市场已开盘，本公司将从下一期开始参与经营，请等待老师开启下一期";
constexpr const char* kNotInMarket = "本公司未参加本期市场，请等待老师开启下一期";

// The open period's net profit, from the teacher's detail view: the income
// statement of a right report less the ledger's tax.
int64_t openProfit(const Json& detail) {
  const Json report = rightReport(detail);
  return report["repRev"].get<int64_t>() - report["repCogs"].get<int64_t>() - report["repExp"].get<int64_t>() +
         report["repNonOp"].get<int64_t>() - detail["ledger"]["tax"].get<int64_t>();
}

// A class on the real server with the teams it founded.
class Classroom {
 public:
  explicit Classroom(const std::string& preset) : server_(LiveServer::Config{{"-preset", preset}, {}, {}}) {}

  // Founds a one-person company; returns its id (ids are given in order).
  int32_t found(const std::string& name) {
    Json reply =
        server_
            .post("/api/register", Json{{"action", "create_solo"}, {"personName", name + "法人"}, {"compName", name}})
            .json();
    EXPECT_EQ(reply["ok"], true) << reply;
    const int32_t id = static_cast<int32_t>(tokens_.size()) + 1;
    tokens_[id] = reply["token"];
    checkBooks("founded " + name);
    return id;
  }

  // Founds a group company with its CFO; returns its invitation code.
  std::string foundGroup(const std::string& name) {
    Json reply =
        server_
            .post("/api/register",
                  Json{{"action", "create_trio"}, {"personName", name + "财务"}, {"role", "CFO"}, {"compName", name}})
            .json();
    EXPECT_EQ(reply["ok"], true) << reply;
    tokens_[static_cast<int32_t>(tokens_.size()) + 1] = reply["token"];
    checkBooks("founded " + name);
    return reply.value("inviteCode", "");
  }

  void join(const std::string& code, const std::string& person, const char* role) {
    Json reply = server_
                     .post("/api/register",
                           Json{{"action", "join_trio"}, {"personName", person}, {"role", role}, {"inviteCode", code}})
                     .json();
    EXPECT_EQ(reply["ok"], true) << reply;
    checkBooks(person + " joined");
  }

  // A team action, paced to the per-company limit of one action per 120 ms.
  Json act(int32_t id, Json request) {
    std::this_thread::sleep_until(lastAct_[id] + std::chrono::milliseconds(130));
    request["token"] = tokens_.at(id);
    Json reply = server_.act(request);
    lastAct_[id] = std::chrono::steady_clock::now();
    checkBooks(request["action"].get<std::string>() + " of company " + std::to_string(id));
    return reply;
  }
  void expectAct(int32_t id, Json request, const std::string& msg) {
    Json reply = act(id, request);
    EXPECT_EQ(reply["msg"], msg) << request;
  }

  void teacher(Json command) {
    Json reply = server_.teacher(command);
    EXPECT_EQ(reply["ok"], true) << command << reply;
    checkBooks(command["cmd"]);
  }

  Json detail(int32_t id) const { return server_.get("/api/teacher/company?id=" + std::to_string(id)).json(); }

  // Opens the market, ends the draft and settles; then every team whose report
  // is due reports its own figures.
  void marketAndReports() {
    teacher({{"cmd", "start_market"}, {"force", true}});
    teacher({{"cmd", "force_bidding"}});
    teacher({{"cmd", "settle_market"}});
    reportAll();
  }

  // One period in which no team acts before the market.
  void quietPeriod() {
    teacher({{"cmd", "next_period"}, {"force", true}});
    marketAndReports();
  }

  // Every team at stage 4 reports the figures of its own books, its equity
  // being its assets less its liabilities; the report must pass.
  void reportAll() {
    for (const auto& [id, token] : tokens_) {
      Json d = detail(id);
      if (intField(d, "stage") != 4) continue;
      Json report = rightReport(d);
      report["repEquity"] = intField(d, "totalAssets") - intField(d, "totalLiab");
      Json reply = act(id, report);
      EXPECT_EQ(reply["ok"], true) << d["name"] << reply;
    }
  }

 private:
  void checkBooks(const std::string& when) const {
    for (const auto& [id, token] : tokens_) {
      Json d = detail(id);
      ASSERT_EQ(d["ok"], true) << when;
      const int stage = intField(d, "stage");
      int64_t owners = int64_t{intField(d, "paidInCapital")} + intField(d, "retained");
      if (stage >= 1 && stage <= 3) owners += openProfit(d);
      EXPECT_EQ(intField(d, "totalAssets") - intField(d, "totalLiab"), owners)
          << d["name"] << " at stage " << stage << " after " << when;
    }
  }

  LiveServer server_;
  std::map<int32_t, std::string> tokens_;
  std::map<int32_t, std::chrono::steady_clock::time_point> lastAct_;
};

struct Preset {
  const char* name;
  int periodsPerYear;
};
constexpr Preset kPresets[] = {{"simple", 1}, {"classic", 4}};

// A company that went bankrupt in the first period is rescued while the market
// of the next year-end period is open (simple: year 2; classic: year 1 Q4, so
// it misses the year end). It sits that period out and comes back at the next
// advance with a clean period: last year's ledger, advertising and lock gone.
TEST(LateEntryStory, ARescuedCompanyComesBackAtTheNextPeriodWithItsBooksWhole) {
  for (const Preset& preset : kPresets) {
    SCOPED_TRACE(preset.name);
    Classroom room(preset.name);
    const int32_t fallen = room.found("甲公司");
    room.found("乙公司");

    room.teacher({{"cmd", "next_period"}});
    room.expectAct(fallen, {{"action", "finish_stage1"}}, "已进入第 2 阶段");
    room.expectAct(fallen, {{"action", "invest_rd"}, {"strParam", "P2"}}, "本期研发/认证投入已登记");
    room.expectAct(fallen, {{"action", "finish_stage2"}}, "已进入第 3 阶段");
    room.expectAct(fallen, {{"action", "lock_ad"}, {"n", 14}}, "广告费 14万已锁定");
    room.teacher({{"cmd", "adjust_cash"}, {"compId", fallen}, {"n", -300}, {"reason", "挪用资金追缴"}});
    room.marketAndReports();
    ASSERT_EQ(room.detail(fallen)["bankrupt"], true);

    for (int period = 2; period < preset.periodsPerYear; ++period) room.quietPeriod();
    room.teacher({{"cmd", "next_period"}});
    room.teacher({{"cmd", "start_market"}, {"force", true}});
    room.teacher({{"cmd", "rescue_bankrupt"}, {"compId", fallen}});
    const Json rescued = room.detail(fallen);
    EXPECT_EQ(rescued["stage"], 5);
    room.teacher({{"cmd", "force_bidding"}});
    room.expectAct(fallen, {{"action", "submit_bids"}, {"qtyP1", 0}}, kNotInMarket);
    room.teacher({{"cmd", "settle_market"}});
    const Json satOut = room.detail(fallen);
    EXPECT_EQ(satOut["history"].size(), rescued["history"].size()) << "closed no period it was not in";
    EXPECT_EQ(satOut["retained"], rescued["retained"]);

    room.teacher({{"cmd", "next_period"}});
    const Json back = room.detail(fallen);
    EXPECT_EQ(back["stage"], 1);
    for (const auto& [key, value] : back["ledger"].items()) EXPECT_EQ(value, 0) << key;
    room.expectAct(fallen, {{"action", "finish_stage1"}}, "已进入第 2 阶段");
    room.expectAct(fallen, {{"action", "finish_stage2"}}, "已进入第 3 阶段");
    room.expectAct(fallen, {{"action", "lock_ad"}, {"n", 2}}, "广告费 2万已锁定");
    room.marketAndReports();
    const Json closed = room.detail(fallen);
    EXPECT_EQ(closed["history"].size(), satOut["history"].size() + 1);
    EXPECT_EQ(closed["stage"], 5) << "its report passed";

    // Under the classic rules, on to the year end, where the report includes
    // the balance sheet.
    for (int period = 2; period <= preset.periodsPerYear; ++period) room.quietPeriod();
  }
}

// Teams that register once the market has opened wait for the next period:
// nothing they could book would be settled. A member joining a group company
// after the settlement changes nothing in its books. At the next advance the
// late teams start like everyone else and their reports pass.
TEST(LateEntryStory, TeamsRegisteringAfterTheMarketOpenedStartNextPeriodWithBooksThatBalance) {
  for (const Preset& preset : kPresets) {
    SCOPED_TRACE(preset.name);
    Classroom room(preset.name);
    room.teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}});
    room.found("甲公司");
    const std::string code = room.foundGroup("丁小组");
    room.teacher({{"cmd", "next_period"}});
    room.marketAndReports();

    const int32_t late = room.found("迟到公司");
    const Json waiting = room.detail(late);
    EXPECT_EQ(waiting["stage"], 5);
    EXPECT_NE(waiting["log"].back().get<std::string>().find(kStartsNextPeriodLog), std::string::npos);
    room.expectAct(late, {{"action", "invest_rd"}, {"strParam", "P2"}}, "当前不在第 2 阶段");
    room.expectAct(late, {{"action", "lock_ad"}, {"n", 10}}, "当前不在第 3 阶段");
    room.join(code, "丁小组营销", "CMO");

    room.teacher({{"cmd", "next_period"}});
    EXPECT_EQ(room.detail(late)["stage"], 1);
    room.expectAct(late, {{"action", "finish_stage1"}}, "已进入第 2 阶段");
    room.expectAct(late, {{"action", "invest_rd"}, {"strParam", "P2"}}, "本期研发/认证投入已登记");
    Json sold = room.act(late, {{"action", "sell_line"}, {"strParam", "manual"}});
    EXPECT_EQ(sold["ok"], true) << sold;
    room.expectAct(late, {{"action", "finish_stage2"}}, "已进入第 3 阶段");
    room.expectAct(late, {{"action", "lock_ad"}, {"n", 10}}, "广告费 10万已锁定");

    room.teacher({{"cmd", "start_market"}, {"force", true}});
    const int32_t later = room.found("开盘后公司");
    EXPECT_EQ(room.detail(later)["stage"], 5);
    room.teacher({{"cmd", "force_bidding"}});
    room.expectAct(later, {{"action", "submit_bids"}, {"qtyP1", 0}}, kNotInMarket);
    room.teacher({{"cmd", "settle_market"}});
    EXPECT_EQ(room.detail(later)["history"].size(), 0u);
    room.reportAll();
    EXPECT_EQ(room.detail(late)["history"].size(), 1u);

    for (int period = 3; period <= preset.periodsPerYear; ++period) room.quietPeriod();
    room.teacher({{"cmd", "next_period"}});
    EXPECT_EQ(room.detail(later)["stage"], 1);
    room.marketAndReports();
  }
}

}  // namespace
}  // namespace qintara::testing
