// A class of five teams and an AI rival plays three simple periods through
// the real server: the teams buy, produce, bid, and submit reports with
// chosen errors. Then
// - every company's record of report checks in the class file follows the
//   verifier's replies, submission by submission, and the console's detail
//   tallies it;
// - the debrief's figures equal those worked out here from the class file;
// - the class file without the record (as older files are) still loads, and
//   the debrief and the detail read it as a class without report checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/class_play.h"
#include "support/live_server.h"
#include "support/right_report.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

constexpr int kTeams = 5;
constexpr int kPeriods = 3;

// The report field, the key of the item the class record names for it, and
// the verifier's words for it in a warning and in a fine's details.
struct Field {
  const char* request;
  const char* item;
  const char* warningName;
  const char* detailStart;
};
const Field kFields[] = {
    {"repRev", "revenue", "营业收入", "营业收入应为"},
    {"repCogs", "cogs", "营业成本", "营业成本(FIFO历史成本)应为"},
    {"repExp", "expenses", "期间费用/研发折旧合计", "期间费用合计应为"},
    {"repNonOp", "nonOp", "资产处置及营业外净收支", "营业外及处置净额应为"},
    {"repProfit", "netProfit", "税后净利润", "税后净利润应为"},
    {"repAssets", "totalAssets", "年报资产负债表(资产/负债/所有者权益)", "总资产应为"},
    {"repLiab", "totalLiab", "年报资产负债表(资产/负债/所有者权益)", "总资产应为"},
    {"repEquity", "equity", "年报资产负债表(资产/负债/所有者权益)", "总资产应为"},
};

// Which fields team t (1-based) gets wrong at its first submission in period p.
std::vector<const char*> falsified(int t, int p) {
  static const std::vector<std::vector<const char*>> plans = {
      {}, {"repExp"}, {"repExp", "repProfit"}, {"repAssets", "repEquity"}, {"repCogs"}, {"repNonOp", "repExp"}, {"repRev"},
  };
  return plans[static_cast<size_t>(t * 2 + p) % plans.size()];
}

// Half away from zero, in integers, as the server rounds.
int64_t roundedDiv(int64_t num, int64_t den) {
  const int64_t q = (2 * (num < 0 ? -num : num) + den) / (2 * den);
  return num < 0 ? -q : q;
}

class PlayedClass {
 public:
  PlayedClass() {
    for (int t = 1; t <= kTeams; ++t) {
      Json r = server.post("/api/register", Json{{"action", "create_solo"},
                                                 {"personName", "同学" + std::to_string(t)},
                                                 {"compName", "第" + std::to_string(t) + "队"}})
                   .json();
      EXPECT_EQ(r["ok"], true) << r;
      tokens.push_back(r.value("token", ""));
    }
    EXPECT_EQ(server.teacher({{"cmd", "add_ai"}, {"n", 1}})["ok"], true);
    for (int p = 1; p <= kPeriods; ++p) playPeriod(p);
    // A teacher command writes the class file at once.
    EXPECT_EQ(server.teacher({{"cmd", "set_screen_view"}, {"text", "race"}})["ok"], true);
  }

  Json classFile() const {
    const std::string id = readFileText(server.dataDir() / "active_class.txt");
    auto parsed = parseJSON(readFileText(server.dataDir() / "classes" / (id.substr(0, id.find_first_of("\r\n")) + ".json")));
    EXPECT_TRUE(static_cast<bool>(parsed));
    return parsed ? *parsed : Json();
  }

  LiveServer server;
  std::vector<std::string> tokens;                // team t at t - 1; company ids 1..kTeams
  std::map<int, std::vector<Json>> expected;      // company id -> checks as the class file should hold them

 private:
  static int pieces(int t) { return 1 + t % 3; }

  // One action of team t, spaced beyond the per-company limit.
  Json act(int t, Json request) { return actSpaced(server, tokens[static_cast<size_t>(t - 1)], std::move(request)); }
  void ok(int t, Json request) {
    Json r = act(t, request);
    EXPECT_EQ(r["ok"], true) << request << r;
  }

  void playPeriod(int p) {
    SCOPED_TRACE("period " + std::to_string(p));
    EXPECT_EQ(server.teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);
    for (int t = 1; t <= kTeams; ++t) {
      ok(t, {{"action", "finish_stage1"}});
      // Material bought in the first period is made into P1 in the second
      // and offered in the third.
      if (p == 1) ok(t, {{"action", "buy_raw"}, {"strParam", "R1"}, {"n", pieces(t)}});
      if (p == 2) ok(t, {{"action", "produce"}, {"strParam", "P1"}, {"n", pieces(t)}});
      ok(t, {{"action", "finish_stage2"}});
      ok(t, {{"action", "lock_ad"}, {"n", 0}});
      EXPECT_EQ(server.teacher({{"cmd", "adjust_cash"}, {"compId", t}, {"n", 7 * t - 3 * p}, {"reason", "课堂表现加分"}})["ok"],
                true);
    }
    EXPECT_EQ(server.teacher({{"cmd", "start_market"}, {"force", true}})["ok"], true);
    EXPECT_EQ(server.teacher({{"cmd", "force_bidding"}})["ok"], true);
    for (int t = 1; t <= kTeams && p == 3; ++t) ok(t, {{"action", "submit_bids"}, {"qtyP1", pieces(t)}, {"priceP1", 3 + t}});
    EXPECT_EQ(server.teacher({{"cmd", "settle_market"}})["ok"], true);
    for (int t = 1; t <= kTeams; ++t) report(t, p);
  }

  // Submits the team's report with the planned errors, and again correctly
  // after a warning; notes each check as the verifier's reply tells it.
  void report(int t, int p) {
    const Json detail = server.get("/api/teacher/company?id=" + std::to_string(t)).json();
    ASSERT_EQ(detail["stage"], 4) << detail["name"];
    const Json good = rightReport(detail);
    Json wrong = good;
    for (const char* field : falsified(t, p)) wrong[field] = wrong[field].get<int>() + 1;
    Json reply = act(t, wrong);
    note(t, p, reply, falsified(t, p));
    if (reply["ok"] == false && reply["msg"].get<std::string>().rfind("【首违不罚提示】", 0) == 0) note(t, p, act(t, good), {});
  }

  void note(int t, int p, const Json& reply, const std::vector<const char*>& fields) {
    const std::string msg = reply["msg"];
    Json check = {{"year", p}, {"half", 1}};
    std::set<std::string> named;  // the verifier's item names, from its reply
    if (reply["ok"] == true) {
      check["outcome"] = "pass";
    } else if (msg.rfind("【首违不罚提示】", 0) == 0) {
      check["outcome"] = "warning";
      for (const Field& f : kFields)
        if (msg.find(f.warningName) != std::string::npos) named.insert(f.warningName);
    } else {
      const size_t at = msg.find(" 罚款 ");
      ASSERT_NE(at, std::string::npos) << msg;
      check["outcome"] = "fine";
      check["fine"] = std::stoi(msg.substr(at + std::string(" 罚款 ").size()));
      for (const Field& f : kFields)
        if (msg.find(f.detailStart) != std::string::npos) named.insert(f.warningName);
    }
    Json wrong = Json::array();
    std::set<std::string> meant;
    for (const Field& f : kFields)
      for (const char* field : fields)
        if (std::string(field) == f.request) {
          wrong.push_back(f.item);
          meant.insert(f.warningName);
        }
    // The record names what the verifier named: the same items, the three
    // balance-sheet figures standing for its one balance-sheet item.
    EXPECT_EQ(named, meant) << msg;
    EXPECT_EQ(reply["ok"] == true, fields.empty()) << msg;
    if (!wrong.empty()) check["wrong"] = wrong;
    // Each check names the seat and member who filed it (a solo firm's CEO).
    check["seat"] = "CEO";
    check["actor"] = "同学" + std::to_string(t);
    expected[t].push_back(check);
  }
};

const Json* findKey(const Json& list, const char* key, const std::string& value) {
  for (const Json& item : list)
    if (item[key] == value) return &item;
  return nullptr;
}

// The debrief figures, worked out from the class file alone.
struct Figures {
  std::vector<std::pair<int, int>> periods;  // (year, half), oldest first
  std::vector<std::string> labels;
  Json averages = Json::array();             // [avgRevenue, avgNetProfit, companies] per period
  Json firstPass = Json::array();            // [reported, firstPassed, pct] per period
  Json items = Json::array();                // [key, wrong, checked, pct], most often wrong first
  Json ranking = Json::array();              // [name, equity, reportAcc, taxFines]
  Json race = Json::array();                 // [id, equity per period], leader first

  explicit Figures(const Json& file) {
    std::vector<const Json*> registered;
    for (const Json& c : file["companies"])
      if (c["registered"] == true) registered.push_back(&c);
    std::map<std::pair<int, int>, std::string> seen;
    for (const Json* c : registered)
      for (const Json& row : (*c)["history"]) seen[{row["year"].get<int>(), row["half"].get<int>()}] = row["label"];
    for (const auto& [key, label] : seen) {
      periods.push_back(key);
      labels.push_back(label);
    }
    auto index = [&](int year, int half) {
      return std::find(periods.begin(), periods.end(), std::make_pair(year, half)) - periods.begin();
    };

    for (size_t i = 0; i < periods.size(); ++i) {
      int64_t revenue = 0, profit = 0, n = 0, reported = 0, passed = 0;
      for (const Json* c : registered) {
        for (const Json& row : (*c)["history"])
          if (index(row["year"], row["half"]) == static_cast<long>(i) && (*c)["isAi"] == false) {
            revenue += row["revenue"].get<int64_t>();
            profit += row["netProfit"].get<int64_t>();
            ++n;
          }
        for (const Json& check : c->value("reportChecks", Json::array()))
          if (index(check["year"], check["half"]) == static_cast<long>(i)) {
            ++reported;
            passed += check["outcome"] == "pass";
            break;  // the first check of the period
          }
      }
      averages.push_back({n ? Json(roundedDiv(revenue, n)) : Json(), n ? Json(roundedDiv(profit, n)) : Json(), n});
      firstPass.push_back({reported, passed, reported ? Json(roundedDiv(100 * passed, reported)) : Json()});
    }

    // Every period is a year end under the simple rules: each check compares all eight items.
    std::vector<std::pair<std::string, int64_t>> wrongCounts;
    int64_t checks = 0;
    for (const Field& f : kFields) wrongCounts.emplace_back(f.item, 0);
    for (const Json* c : registered)
      for (const Json& check : c->value("reportChecks", Json::array())) {
        ++checks;
        for (auto& [item, count] : wrongCounts)
          for (const Json& w : check.value("wrong", Json::array())) count += w == item;
      }
    std::stable_sort(wrongCounts.begin(), wrongCounts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [item, count] : wrongCounts)
      if (count > 0) items.push_back({item, count, checks, roundedDiv(100 * count, checks)});

    std::vector<const Json*> ranked = registered;
    auto lastEquity = [](const Json* c) { return (*c)["history"].back()["equity"].get<int>(); };
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Json* a, const Json* b) { return lastEquity(a) > lastEquity(b); });
    for (const Json* c : ranked) {
      const int total = (*c)["reportTotalCnt"], pass = (*c)["reportPassCnt"];
      ranking.push_back({(*c)["name"], lastEquity(c), total ? std::round(100.0 * pass / total * 10) / 10 : 0.0, (*c)["taxFines"]});
      Json series = Json::array();
      for (const Json& row : (*c)["history"]) series.push_back(row["equity"]);
      race.push_back({(*c)["id"], series});
    }
  }
};

TEST(LessonRecord, ReportChecksFollowTheVerifierAndTheDebriefMatchesTheClassFile) {
  PlayedClass lesson;
  const Json file = lesson.classFile();
  const Json& companies = file["companies"];
  ASSERT_EQ(companies.size(), static_cast<size_t>(kTeams + 1));

  // The record in the class file, check by check, and the console's tally of it.
  for (int t = 1; t <= kTeams; ++t) {
    SCOPED_TRACE("team " + std::to_string(t));
    const Json& stored = companies[static_cast<size_t>(t - 1)];
    EXPECT_EQ(stored["reportChecks"], Json(lesson.expected[t]));
    const Json record = lesson.server.get("/api/teacher/company?id=" + std::to_string(t)).json()["reportRecord"];
    EXPECT_EQ(record["checks"], lesson.expected[t].size());
    for (const Field& f : kFields) {
      int wrong = 0;
      for (const Json& check : lesson.expected[t])
        for (const Json& w : check.value("wrong", Json::array())) wrong += w == f.item;
      const Json* item = findKey(record["items"], "key", f.item);
      ASSERT_NE(item, nullptr) << f.item;
      EXPECT_EQ((*item)["wrong"], wrong) << f.item;
      EXPECT_EQ((*item)["checked"], lesson.expected[t].size()) << f.item;
    }
  }
  EXPECT_FALSE(companies[kTeams].contains("reportChecks")) << "the AI rival's reports are not checked";

  // The debrief against figures worked out from the class file.
  const Json d = lesson.server.get("/api/teacher/debrief").json();
  ASSERT_EQ(d["ok"], true) << d;
  const Figures want(file);
  EXPECT_EQ(d["className"], file["className"]);
  EXPECT_EQ(d["periodsPlayed"], kPeriods);
  ASSERT_EQ(d["periods"].size(), want.periods.size());
  for (size_t i = 0; i < want.periods.size(); ++i) {
    const Json& p = d["periods"][i];
    EXPECT_EQ(p["label"], want.labels[i]);
    EXPECT_EQ(Json({p["avgRevenue"], p["avgNetProfit"], p["companies"]}), want.averages[i]) << i;
    EXPECT_EQ(Json({p["reported"], p["firstPassed"], p["firstPassPct"]}), want.firstPass[i]) << i;
  }
  Json items = Json::array();
  for (const Json& i : d["items"]) items.push_back({i["key"], i["wrong"], i["checked"], i["pct"]});
  EXPECT_EQ(items, want.items);
  Json ranking = Json::array();
  for (const Json& r : d["ranking"]) ranking.push_back({r["name"], r["equity"], r["reportAcc"], r["taxFines"]});
  EXPECT_EQ(ranking, want.ranking);
  Json race = Json::array();
  for (const Json& s : d["race"]["series"]) race.push_back({s["id"], s["equity"]});
  EXPECT_EQ(race, want.race);
  EXPECT_EQ(d["race"]["periods"], Json(want.labels));

  // Scores as the console shows them.
  const Json console = lesson.server.get("/api/teacher/company?id=1").json();
  const Json* first = findKey(d["ranking"], "name", console["name"]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)["score"], console["score"]);
  EXPECT_EQ((*first)["equity"], console["equity"]);

  // The sentences read out name the leader and the item most often wrong.
  ASSERT_GE(d["sentences"].size(), 2u);
  ASSERT_LE(d["sentences"].size(), 3u);
  const std::string lead = d["sentences"][0];
  EXPECT_EQ(lead.rfind("经过 3 期经营，「" + want.ranking[0][0].get<std::string>() + "」以净资产 " +
                           std::to_string(want.ranking[0][1].get<int>()) + "万 排名第一",
                       0),
            0u)
      << lead;
  ASSERT_FALSE(want.items.empty());
  const std::string reports = d["sentences"].back();
  const Json* top = findKey(d["items"], "key", want.items[0][0].get<std::string>());
  EXPECT_NE(reports.find("最常填错的是" + (*top)["name"].get<std::string>() + "（" +
                         std::to_string(want.items[0][3].get<int>()) + "% 的报表填错）"),
            std::string::npos)
      << reports;
}

TEST(LessonRecord, AClassFileWithoutTheRecordLoadsAsAClassWithoutReportChecks) {
  TempDir old;
  Json file;
  Json before;
  {
    PlayedClass lesson;
    file = lesson.classFile();
    before = lesson.server.get("/api/teacher/debrief").json();
  }
  for (Json& c : file["companies"]) c.erase("reportChecks");
  file.erase("screenView");
  std::filesystem::create_directories(old.path() / "classes");
  const std::string id = file["classId"];
  std::ofstream(old.path() / "classes" / (id + ".json")) << file.dump(1);
  std::ofstream(old.path() / "active_class.txt") << id;

  LiveServer server(LiveServer::Config{{}, {}, old.path()});
  const Json d = server.get("/api/teacher/debrief").json();
  ASSERT_EQ(d["ok"], true) << d;
  EXPECT_EQ(d["periodsPlayed"], kPeriods);
  EXPECT_EQ(d["items"], Json::array());
  EXPECT_EQ(d["ranking"], before["ranking"]);
  for (size_t i = 0; i < d["periods"].size(); ++i) {
    EXPECT_EQ(d["periods"][i]["avgNetProfit"], before["periods"][i]["avgNetProfit"]);
    EXPECT_EQ(d["periods"][i]["reported"], 0);
    EXPECT_TRUE(d["periods"][i]["firstPassPct"].is_null());
  }
  EXPECT_EQ(d["sentences"].back(), "本班暂无报表核验记录。");
  const Json detail = server.get("/api/teacher/company?id=1").json();
  EXPECT_EQ(detail["reportRecord"]["checks"], 0);
  EXPECT_EQ(detail["reportRecord"]["fineTotal"], file["companies"][0]["taxFines"]);

  // Written back, the file still leaves the empty record out.
  EXPECT_EQ(server.teacher({{"cmd", "pause"}})["ok"], true);
  const std::string saved = readFileText(old.path() / "classes" / (id + ".json"));
  EXPECT_EQ(saved.find("reportChecks"), std::string::npos);
  EXPECT_EQ(saved.find("screenView"), std::string::npos);
}

}  // namespace
}  // namespace qintara::testing
