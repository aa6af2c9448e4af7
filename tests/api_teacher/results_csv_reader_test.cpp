// The results download read back by a real CSV reader (Python's csv module):
// header, one record per seated member, ranks by equity, quoting of names
// with commas, formula-like names kept as text, the byte order mark and the
// file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/live_server.h"
#include "base/json.h"
#include "base/text.h"

namespace qintara::testing {
namespace {

// Reads the downloaded file as a spreadsheet user's tool would and prints
// what it saw as JSON.
constexpr const char* kReader = R"PY(
import csv, io, json, sys
raw = open(sys.argv[1], 'rb').read()
bom = raw.startswith(b'\xef\xbb\xbf')
text = raw.decode('utf-8-sig')
rows = list(csv.reader(io.StringIO(text, newline=''), strict=True))
print(json.dumps({'bom': bom, 'hasCR': '\r' in text, 'endsWithLF': text.endswith('\n'), 'rows': rows}))
)PY";

Json readWithPython(const std::string& bytes) {
  TempDir dir;
  const auto script = dir.path() / "read_csv.py";
  const auto file = dir.path() / "results.csv";
  std::ofstream(script, std::ios::binary) << kReader;
  std::ofstream(file, std::ios::binary) << bytes;
  const std::string command = "python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
  }
  auto parsed = parseJSON(out);
  EXPECT_TRUE(static_cast<bool>(parsed)) << "python3 said: " << out;
  return parsed ? *parsed : Json();
}

std::string registeredToken(const LiveServer& server, const Json& request) {
  Json r = server.post("/api/register", request).json();
  EXPECT_EQ(r["ok"], true) << r;
  return r.value("token", "");
}

// A text cell as a spreadsheet must read it: one that begins like a formula
// carries a leading apostrophe.
std::string textCell(const std::string& text) {
  return !text.empty() && std::string("=+-@").find(text[0]) != std::string::npos ? "'" + text : text;
}

std::string oneDecimal(const Json& value) { return strf("%.1f", value.get<double>() + 0.0); }

TEST(ResultsCsvReader, ASpreadsheetReaderSeesEveryMemberRankedAndNamedExactly) {
  LiveServer server;
  Json created = server.teacher({{"cmd", "create_class"}, {"className", "三年二班"}});
  ASSERT_EQ(created["ok"], true) << created;
  ASSERT_EQ(server.teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);

  // Names keep their commas and a leading "=" through registration.
  const std::string soloToken = registeredToken(server, {{"action", "create_solo"},
                           {"personName", "张,三"},
                           {"studentId", "S,01"},
                           {"compName", "=SUM(1,2)股份"}});
  Json trio = server.post("/api/register", Json{{"action", "create_trio"},
                                                {"personName", "李四"},
                                                {"studentId", "2024002"},
                                                {"role", "CEO"},
                                                {"compName", "=1+1科技"}})
                  .json();
  ASSERT_EQ(trio["ok"], true) << trio;
  registeredToken(server, {{"action", "join_trio"}, {"personName", "@王五"}, {"studentId", "-7"}, {"role", "CMO"}, {"inviteCode", trio["inviteCode"]}});
  registeredToken(server, {{"action", "join_trio"}, {"personName", "钱七"}, {"role", "CFO"}, {"inviteCode", trio["inviteCode"]}});
  Json other = server.post("/api/register", Json{{"action", "create_trio"},
                                                 {"personName", "孙八"},
                                                 {"role", "CEO"},
                                                 {"compName", "星 光"}})
                   .json();
  ASSERT_EQ(other["ok"], true) << other;
  registeredToken(server, {{"action", "join_trio"}, {"personName", "周九"}, {"role", "CMO"}, {"inviteCode", other["inviteCode"]}});
  ASSERT_EQ(server.teacher({{"cmd", "add_ai"}, {"n", 2}})["ok"], true);
  // Company 3 becomes a one-person company with its CMO still seated.
  ASSERT_EQ(server.teacher({{"cmd", "convert_solo"}, {"compId", 3}})["ok"], true);
  ASSERT_EQ(server.teacher({{"cmd", "next_period"}})["ok"], true);
  // A loan gives the solo firm a debt ratio with a fractional part.
  Json borrowed = server.act({{"action", "borrow_short"}, {"n", 20}, {"token", soloToken}});
  ASSERT_EQ(borrowed["ok"], true) << borrowed;
  // Unequal equity for the students; the two AI companies stay level.
  ASSERT_EQ(server.teacher({{"cmd", "adjust_cash"}, {"compId", 2}, {"n", 40}, {"reason", "奖励"}})["ok"], true);
  ASSERT_EQ(server.teacher({{"cmd", "adjust_cash"}, {"compId", 1}, {"n", -15}, {"reason", "罚款"}})["ok"], true);

  EventStream stream(server.port(), "/events?role=teacher");
  auto console = stream.waitFor([](const Json& d) { return d.contains("companies"); });
  ASSERT_TRUE(console.has_value());
  const Json& companies = (*console)["companies"];
  ASSERT_EQ(companies.size(), 5u);

  auto download = server.get("/api/export.csv");
  ASSERT_EQ(download.status, 200);
  EXPECT_EQ(download.header("content-type"), "text/csv; charset=utf-8");
  EXPECT_EQ(download.header("content-disposition"),
            "attachment; filename=\"ERP_" + (*console)["classId"].get<std::string>() + "_Y1_P1.csv\"");
  EXPECT_EQ((*console)["classId"].get<std::string>().rfind("cls_", 0), 0u);
  // Quoted only where needed: the comma name is, the "=" name is not; both
  // begin with an apostrophe, so no spreadsheet runs them as formulas.
  EXPECT_NE(download.body.find(",\"'=SUM(1,2)股份\",一人有限责任公司,\"S,01\",\"张,三\","), std::string::npos)
      << download.body;
  EXPECT_NE(download.body.find(",'=1+1科技,三人有限责任公司,2024002,李四,"), std::string::npos) << download.body;
  EXPECT_NE(download.body.find(",'=1+1科技,三人有限责任公司,'-7,'@王五,"), std::string::npos) << download.body;

  Json read = readWithPython(download.body);
  EXPECT_EQ(read["bom"], true);
  EXPECT_EQ(read["hasCR"], false);
  EXPECT_EQ(read["endsWithLF"], true);
  const Json& rows = read["rows"];
  ASSERT_GE(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 21u);
  EXPECT_EQ(rows[0][0], "排名");
  EXPECT_EQ(rows[0][20], "综合得分");

  // Expected records: companies by equity, highest first, list order on ties;
  // every seated member in CEO, CFO, CMO order (only the CEO of a solo firm).
  std::vector<const Json*> ranked;
  for (const Json& c : companies)
    if (c["registered"] == true) ranked.push_back(&c);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Json* a, const Json* b) { return (*a)["equity"].get<int>() > (*b)["equity"].get<int>(); });
  EXPECT_EQ((*ranked[0])["name"], "=1+1科技") << "company 2 got the bonus";

  size_t row = 1;
  for (size_t rank = 1; rank <= ranked.size(); ++rank) {
    const Json& c = *ranked[rank - 1];
    SCOPED_TRACE(c["name"].get<std::string>());
    Json detail = server.get("/api/teacher/company?id=" + std::to_string(c["id"].get<int>())).json();
    const char* structure = c["isAi"] == true ? "AI电脑对手" : c["mode"] == "solo" ? "一人有限责任公司" : "三人有限责任公司";
    for (const Json& m : c["members"]) {
      ASSERT_LT(row, rows.size());
      const Json& r = rows[row++];
      ASSERT_EQ(r.size(), 21u) << r;
      const Json expected = {std::to_string(rank),
                             textCell(c["name"]),
                             structure,
                             textCell(m.value("studentId", "")),  // left out of the view when empty
                             textCell(m["name"]),
                             m["role"] == "CEO" ? "董事兼总经理" : m["role"] == "CFO" ? "董事兼财务总监" : "董事兼营销总监",
                             std::to_string(m["ops"].get<int>()),
                             std::to_string(c["cash"].get<int>()),
                             std::to_string(c["ar"].get<int>()),
                             std::to_string(detail["invValue"].get<int>()),
                             std::to_string(detail["fixedNet"].get<int>()),
                             std::to_string(c["totalAssets"].get<int>()),
                             std::to_string(c["totalLiab"].get<int>()),
                             std::to_string(detail["paidInCapital"].get<int>()),
                             std::to_string(detail["retained"].get<int>()),
                             std::to_string(c["equity"].get<int>()),
                             std::to_string(c["taxFines"].get<int>()),
                             oneDecimal(detail["ratios"]["reportAcc"]),
                             oneDecimal(detail["ratios"]["debtRatio"]),
                             oneDecimal(detail["ratios"]["roe"]),
                             std::to_string(c["score"].get<int>())};
      EXPECT_EQ(r, expected);
    }
  }
  EXPECT_EQ(row, rows.size()) << "no records beyond the seated members";
  // Solo firm 1 (one row), trio 2 (CEO, CFO, CMO), firm 3 turned solo (its
  // CEO only), two AI companies.
  EXPECT_EQ(rows.size(), 1u + 1u + 3u + 1u + 2u);
}

}  // namespace
}  // namespace qintara::testing
