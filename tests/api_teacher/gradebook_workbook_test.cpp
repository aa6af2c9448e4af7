// A course through the real server: a team of three and a one-person company
// (beside an AI rival) play two years; the team's members file its reports
// and rate one another, and three of the four students have their pages open
// during the lesson. The grade book downloaded from the console's route is
// then read by two independent readers:
// - openpyxl: every sheet, header, frozen header row, column width and cell
//   type, and each figure against the console's own;
// - LibreOffice: the overall grade it recomputes equals the console's, and
//   follows a weight changed in the workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api_teacher/spreadsheet_readers.h"
#include "support/class_play.h"
#include "support/right_report.h"
#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

// What openpyxl sees: per sheet its frozen cell, column widths and cells
// (value, Python type, number format), and the cached values of 成绩.
constexpr const char* kOpenpyxlReader = R"PY(
import datetime, json, sys
import openpyxl
from openpyxl.utils import get_column_letter

def width(text):
    return sum(2 if ord(ch) > 0x2E7F else 1 for ch in text)

path = sys.argv[1]
book = openpyxl.load_workbook(path)
cached = openpyxl.load_workbook(path, data_only=True)
out = {'sheets': book.sheetnames, 'data': {}}
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            t = type(v).__name__
            if isinstance(v, datetime.datetime):
                v = v.isoformat(sep=' ')
            cells.append({'v': v, 't': t, 'dt': c.data_type, 'fmt': c.number_format,
                          'cached': cached[ws.title][c.coordinate].value})
        rows.append(cells)
    cols = {}
    for i in range(1, ws.max_column + 1):
        letter = get_column_letter(i)
        texts = [r[i - 1]['v'] for r in rows
                 if i - 1 < len(r) and r[i - 1]['t'] == 'str' and not r[i - 1]['v'].startswith('=')]
        cols[letter] = {'width': ws.column_dimensions[letter].width, 'needs': max([width(t) for t in texts] or [0])}
    out['data'][ws.title] = {'freeze': ws.freeze_panes, 'rows': rows, 'cols': cols}
print(json.dumps(out, ensure_ascii=False, default=str))
)PY";

// Sets the weights of 总评权重 (rows 2 to 6 of column B) and saves the
// workbook under a new name, as a teacher would in Excel.
constexpr const char* kSetWeights = R"PY(
import json, sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book['总评权重']
for row, value in enumerate(json.loads(sys.argv[3]), start=2):
    ws.cell(row=row, column=2, value=value)
book.save(sys.argv[2])
print('{}')
)PY";

struct CourseStudent {
  std::string id, name, token;
};

// The played course, shared by the tests of this file.
class Course {
 public:
  Course() {
    EXPECT_EQ(server.teacher({{"cmd", "create_class"}, {"className", "26会计1班"}})["ok"], true);
    EXPECT_EQ(server.teacher({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
    Json ceo = server.post("/api/register", Json{{"action", "create_trio"}, {"personName", "李四"}, {"studentId", "2024002"},
                                                 {"role", "CEO"}, {"compName", "星光科技"}}).json();
    EXPECT_EQ(ceo["ok"], true) << ceo;
    li = {"2024002", "李四", ceo.value("token", "")};
    qian = join("2024003", "钱七", "CFO", ceo.value("inviteCode", ""));
    wang = join("2024004", "王五", "CMO", ceo.value("inviteCode", ""));
    Json solo = server.post("/api/register", Json{{"action", "create_solo"}, {"personName", "张三"}, {"studentId", "2024001"},
                                                  {"compName", "=1+1工作室"}}).json();
    EXPECT_EQ(solo["ok"], true) << solo;
    zhang = {"2024001", "张三", solo.value("token", "")};
    EXPECT_EQ(server.teacher({{"cmd", "add_ai"}, {"n", 1}})["ok"], true);
    takeRegister();

    playYear(1);
    report(li, 1, {{"repExp", 1}});  // a warning: the team's first report of the year
    report(qian, 1, {});
    report(zhang, 2, {});
    playYear(2);
    report(qian, 1, {{"repRev", -1}});  // fined 6
    report(zhang, 2, {{"repExp", 1}});  // fined 3

    EXPECT_EQ(server.teacher({{"cmd", "set_peer_rating"}, {"n", 1}})["ok"], true);
    rate(li, "CFO", 5);
    rate(qian, "CEO", 3);
    rate(wang, "CFO", 4);
    rate(wang, "CEO", 2);
    rate(li, "CMO", 4);
    rate(li, "CMO", 1);  // changed before the teacher closes rating: one rating per pair
    EXPECT_EQ(server.teacher({{"cmd", "set_peer_rating"}, {"n", 0}})["ok"], true);
    EXPECT_EQ(server.teacher({{"cmd", "set_grade_weights"},
                              {"weights", {{"score", 30}, {"report", 20}, {"ops", 20}, {"peer", 20}, {"attendance", 10}}}})["ok"],
              true);

    grades = server.get("/api/teacher/grades").json();
    EventStream console(server.port(), "/events?role=teacher");
    auto doc = console.waitFor([](const Json& d) { return d.contains("companies"); });
    if (doc) teacherView = *doc;
    for (int id = 1; id <= 3; ++id) details[id] = server.get("/api/teacher/company?id=" + std::to_string(id)).json();
    download = server.get("/api/teacher/gradebook.xlsx");
    workbook = dir.path() / "grades.xlsx";
    std::ofstream(workbook, std::ios::binary) << download.body;
  }

  LiveServer server;
  TempDir dir;
  CourseStudent li, qian, wang, zhang;
  Json grades, teacherView;
  std::map<int, Json> details;
  HttpResult download;
  std::filesystem::path workbook;

  Json studentGrade(const std::string& id) const {
    for (const Json& s : grades["students"])
      if (s["studentId"] == id) return s;
    return Json();
  }

 private:
  CourseStudent join(const std::string& id, const std::string& name, const std::string& role, const std::string& code) {
    Json r = server.post("/api/register", Json{{"action", "join_trio"}, {"personName", name}, {"studentId", id},
                                               {"role", role}, {"inviteCode", code}}).json();
    EXPECT_EQ(r["ok"], true) << r;
    return {id, name, r.value("token", "")};
  }

  // Three of the four students open their pages; the register is taken
  // every few seconds.
  void takeRegister() {
    std::vector<std::unique_ptr<EventStream>> pages;
    for (const CourseStudent* s : {&li, &qian, &zhang})
      pages.push_back(std::make_unique<EventStream>(server.port(), "/events?token=" + s->token));
    for (auto& page : pages) EXPECT_TRUE(page->nextData().has_value());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      Json g = server.get("/api/teacher/grades").json();
      int present = 0;
      for (const Json& s : g["students"]) present += s["attended"].get<int>();
      if (g["lessons"] == 1 && present == 3) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ADD_FAILURE() << "the lesson's register was never taken";
  }

  Json act(const CourseStudent& s, Json request) { return actSpaced(server, s.token, std::move(request)); }

  void playYear(int year) {
    SCOPED_TRACE("year " + std::to_string(year));
    EXPECT_EQ(server.teacher({{"cmd", "next_period"}, {"force", true}})["ok"], true);
    EXPECT_EQ(act(qian, {{"action", "finish_stage1"}})["ok"], true);
    EXPECT_EQ(act(li, {{"action", "finish_stage2"}})["ok"], true);
    EXPECT_EQ(act(zhang, {{"action", "finish_stage1"}})["ok"], true);
    EXPECT_EQ(act(zhang, {{"action", "finish_stage2"}})["ok"], true);
    EXPECT_EQ(server.teacher({{"cmd", "start_market"}, {"force", true}})["ok"], true);
    EXPECT_EQ(server.teacher({{"cmd", "force_bidding"}})["ok"], true);
    EXPECT_EQ(server.teacher({{"cmd", "settle_market"}})["ok"], true);
  }

  // The student files the company's report, with the given fields off by
  // the given amounts.
  void report(const CourseStudent& s, int companyId, const std::map<std::string, int>& off) {
    Json request = rightReport(server.get("/api/teacher/company?id=" + std::to_string(companyId)).json());
    for (const auto& [field, delta] : off) request[field] = request[field].get<int>() + delta;
    Json reply = act(s, request);
    EXPECT_EQ(reply["ok"], off.empty()) << reply;
  }

  void rate(const CourseStudent& s, const std::string& seat, int stars) {
    Json r = server.post("/api/peer", Json{{"token", s.token}, {"rated", seat}, {"stars", stars}}).json();
    EXPECT_EQ(r["ok"], true) << r;
  }
};

class GradeBookWorkbook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { course = new Course(); }
  static void TearDownTestSuite() {
    delete course;
    course = nullptr;
  }
  static Course* course;
};
Course* GradeBookWorkbook::course = nullptr;

const Json& cell(const Json& rows, size_t row, size_t col) { return rows[row][col]; }

// The cells of a row as plain values.
Json values(const Json& row) {
  Json out = Json::array();
  for (const Json& c : row) out.push_back(c["v"]);
  return out;
}

TEST_F(GradeBookWorkbook, OpenpyxlReadsEverySheetWithItsHeadersTypesAndFigures) {
  const Course& c = *course;
  ASSERT_EQ(c.download.status, 200);
  EXPECT_EQ(c.download.header("content-type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(c.download.header("content-disposition").rfind("attachment; filename=\"Gradebook_cls_", 0), 0u);
  const std::string python = pythonWithOpenpyxl();
  ASSERT_FALSE(python.empty()) << "python3-openpyxl is not installed (scripts/install-deps.sh)";
  TempDir work;
  auto read = runPythonJSON(python, kOpenpyxlReader, {c.workbook.string()}, work.path());
  ASSERT_TRUE(static_cast<bool>(read)) << read.error();
  const Json& book = *read;

  EXPECT_EQ(book["sheets"], Json({"成绩", "企业", "报表核验", "课堂记录", "总评权重"}));
  const std::map<std::string, Json> headers = {
      {"成绩", {"学号", "姓名", "企业", "角色", "综合得分", "排名", "报表一次通过率", "报表罚款(万)", "操作次数", "筹资操作",
                "产研购操作", "营销操作", "财报操作", "互评", "互评人数", "出勤", "总评"}},
      {"企业", {"企业", "期间", "净资产", "营业收入", "净利润", "综合得分", "排名", "报表一次通过"}},
      {"报表核验", {"企业", "学生", "期间", "营业收入", "营业成本", "期间费用/研发折旧合计", "资产处置及营业外净收支",
                    "税后净利润", "年报资产负债表(资产/负债/所有者权益)", "罚款(万)"}},
      {"课堂记录", {"时间", "事件"}},
      {"总评权重", {"项目", "权重(%)", "计分方法"}},
  };
  for (const auto& [name, titles] : headers) {
    SCOPED_TRACE(name);
    const Json& sheet = book["data"][name];
    EXPECT_EQ(sheet["freeze"], "A2") << "the header row stays in sight";
    Json head = values(sheet["rows"][0]);
    if (name == "成绩") {
      // One column per lesson follows the overall grade.
      ASSERT_EQ(head.size(), titles.size() + 1);
      EXPECT_EQ(head.back().get<std::string>().rfind("第1次课 ", 0), 0u) << head.back();
      head.erase(head.end() - 1);
    }
    EXPECT_EQ(head, titles);
    // Each column is as wide as its longest text, up to 60 characters (a
    // longer note runs on into the empty cells beside it).
    for (const auto& [letter, col] : sheet["cols"].items())
      EXPECT_GE(col["width"].get<double>(), std::min(col["needs"].get<double>(), 60.0)) << "column " << letter;
  }

  // 成绩: the students by their company's rank, seats in board order; the AI has none.
  const Json& rows = book["data"]["成绩"]["rows"];
  ASSERT_EQ(rows.size(), 5u);
  std::map<std::string, const Json*> byId;
  for (size_t r = 1; r < rows.size(); ++r) byId[rows[r][0]["v"]] = &rows[r];
  ASSERT_EQ(byId.size(), 4u);
  std::map<std::string, Json> members;  // student number -> the console's member row
  std::map<std::string, Json> companies;
  for (const Json& co : c.teacherView["companies"])
    for (const Json& m : co["members"]) {
      members[m.value("studentId", "")] = m;
      companies[m.value("studentId", "")] = co;
    }
  struct Expected {
    std::string id, role;
    Json rate, fines, peer;
    int peerCount, attended;
  };
  const Expected expected[] = {
      {"2024002", "董事兼总经理", 0.0, 0, 2.5, 2, 1},  // filed the team's first report of year 1: a warning
      {"2024003", "董事兼财务总监", 0.0, 6, 4.5, 2, 1},  // its retry passed; its report of year 2 was fined 6
      {"2024004", "董事兼营销总监", nullptr, nullptr, 1.0, 1, 0},  // filed none, rated once, never online
      {"2024001", "董事兼总经理", 0.5, 3, nullptr, 0, 1},  // one of two reports passed at once, one fined 3
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    ASSERT_TRUE(byId.count(e.id));
    const Json& row = *byId[e.id];
    const Json& m = members[e.id];
    const Json& co = companies[e.id];
    EXPECT_EQ(row[1]["v"], m["name"]);
    EXPECT_EQ(row[2]["v"], co["name"]);
    EXPECT_EQ(row[3]["v"], e.role);
    EXPECT_EQ(row[4]["v"], co["score"]);
    EXPECT_EQ(row[4]["t"], "int");
    EXPECT_EQ(row[6]["v"], e.rate);
    if (!e.rate.is_null()) EXPECT_EQ(row[6]["fmt"], "0.0%");
    EXPECT_EQ(row[7]["v"], e.fines);
    EXPECT_EQ(row[8]["v"], m["ops"]);
    int byKind = 0;
    for (size_t k = 9; k < 13; ++k) {
      EXPECT_EQ(row[k]["t"], "int");
      byKind += row[k]["v"].get<int>();
    }
    EXPECT_EQ(byKind, m["ops"].get<int>()) << "the kinds add up to all operations";
    EXPECT_EQ(row[13]["v"], e.peer);
    EXPECT_EQ(row[14]["v"], e.peerCount);
    EXPECT_EQ(row[15]["v"], e.attended);
    EXPECT_EQ(row[17]["v"], e.attended ? Json("√") : Json()) << "the lesson's column";
    // The overall grade is a formula over this row and the weights sheet;
    // its stored value is the console's figure.
    const std::string formula = row[16]["v"];
    EXPECT_EQ(formula.rfind("=IF(", 0), 0u) << formula;
    EXPECT_NE(formula.find("'总评权重'!$B$2"), std::string::npos) << formula;
    EXPECT_EQ(row[16]["cached"], c.studentGrade(e.id)["grade"]);
  }
  // The ranks follow equity: the better company's students come first.
  EXPECT_EQ(rows[1][5]["v"], 1);
  // A name that begins like a formula is a text cell, never run as a formula.
  EXPECT_EQ((*byId["2024001"])[2]["dt"], "s");
  EXPECT_EQ((*byId["2024002"])[16]["dt"], "f") << "the overall grade is the formula";

  // 企业: each company in each year, with the figures of its history.
  const Json& periods = book["data"]["企业"]["rows"];
  ASSERT_EQ(periods.size(), 1u + 2 * 3);
  for (size_t r = 1; r < periods.size(); ++r) {
    const Json& row = periods[r];
    const std::string name = row[0]["v"];
    const Json* detail = nullptr;
    for (const auto& [id, d] : c.details)
      if (d["name"] == name) detail = &d;
    ASSERT_NE(detail, nullptr) << name;
    const Json& history = (*detail)["history"];
    const size_t year = r <= 3 ? 0 : 1;
    ASSERT_GT(history.size(), year);
    EXPECT_EQ(row[1]["v"], history[year]["label"]);
    EXPECT_EQ(row[2]["v"], history[year]["equity"]);
    EXPECT_EQ(row[3]["v"], history[year]["revenue"]);
    EXPECT_EQ(row[4]["v"], history[year]["netProfit"]);
    EXPECT_EQ(row[5]["t"], "int");
    EXPECT_EQ(row[6]["v"], static_cast<int>((r - 1) % 3 + 1)) << "ranked within the year";
    const Json passed = name == "星光科技" ? Json("否") : name == "=1+1工作室" ? Json(year == 0 ? "是" : "否") : Json();
    EXPECT_EQ(row[7]["v"], passed) << name << " year " << year + 1;
  }

  // 报表核验: every submission, who filed it, each item right or wrong, the fine.
  const Json& reports = book["data"]["报表核验"]["rows"];
  const Json wanted = {
      {"星光科技", "李四", "第1年", "对", "对", "错", "对", "对", "对", 0},
      {"星光科技", "钱七", "第1年", "对", "对", "对", "对", "对", "对", 0},
      {"星光科技", "钱七", "第2年", "错", "对", "对", "对", "对", "对", 6},
      {"=1+1工作室", "张三", "第1年", "对", "对", "对", "对", "对", "对", 0},
      {"=1+1工作室", "张三", "第2年", "对", "对", "错", "对", "对", "对", 3},
  };
  ASSERT_EQ(reports.size(), wanted.size() + 1);
  for (size_t r = 0; r < wanted.size(); ++r) {
    EXPECT_EQ(values(reports[r + 1]), wanted[r]);
    EXPECT_EQ(reports[r + 1][9]["t"], "int");
  }

  // 课堂记录: date-time cells, the teacher's commands in order.
  const Json& timeline = book["data"]["课堂记录"]["rows"];
  std::vector<std::string> events;
  for (size_t r = 1; r < timeline.size(); ++r) {
    EXPECT_EQ(timeline[r][0]["t"], "datetime") << timeline[r][0];
    events.push_back(timeline[r][1]["v"]);
  }
  for (const char* event : {"已进入 第1年", "已进入 第2年", "已关闭组内互评", "总评权重已更新"})
    EXPECT_NE(std::find(events.begin(), events.end(), event), events.end()) << event;

  // 总评权重: the weights set in the console, the class figures the grade reads.
  const Json& weights = book["data"]["总评权重"]["rows"];
  Json set = Json::array();
  for (size_t r = 1; r <= 5; ++r) set.push_back(weights[r][1]["v"]);
  EXPECT_EQ(set, Json({30, 20, 20, 20, 10}));
  EXPECT_EQ(weights[8][1]["v"], 1) << "lessons held";
}

TEST_F(GradeBookWorkbook, LibreOfficeRecomputesTheConsolesGradesAndFollowsAChangedWeight) {
  const Course& c = *course;
  const std::string python = pythonWithOpenpyxl();
  ASSERT_FALSE(python.empty()) << "python3-openpyxl is not installed (scripts/install-deps.sh)";
  TempDir work;
  auto sheets = libreOfficeSheets(c.workbook, work.path());
  ASSERT_TRUE(static_cast<bool>(sheets)) << sheets.error();
  for (const char* name : {"成绩", "企业", "报表核验", "课堂记录", "总评权重"}) EXPECT_TRUE(sheets->count(name)) << name;
  const SheetRows& rows = sheets->at("成绩");
  ASSERT_EQ(rows.size(), 5u);
  ASSERT_EQ(rows[0][16], "总评");
  for (size_t r = 1; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r][0]);
    const Json grade = c.studentGrade(rows[r][0]);
    ASSERT_TRUE(grade.is_object());
    EXPECT_EQ(rows[r][16], grade["gradeText"]) << "LibreOffice's figure is the console's";
  }
  EXPECT_EQ(sheets->at("课堂记录")[1][0].size(), std::string("2026-01-01 00:00:00").size()) << sheets->at("课堂记录")[1][0];

  // Only attendance counts now: every grade becomes the student's attendance.
  const auto changed = work.path() / "changed.xlsx";
  auto saved = runPythonJSON(python, kSetWeights, {c.workbook.string(), changed.string(), "[0, 0, 0, 0, 100]"}, work.path());
  ASSERT_TRUE(static_cast<bool>(saved)) << saved.error();
  auto recomputed = libreOfficeSheets(changed, work.path());
  ASSERT_TRUE(static_cast<bool>(recomputed)) << recomputed.error();
  const SheetRows& after = recomputed->at("成绩");
  ASSERT_EQ(after.size(), 5u);
  for (size_t r = 1; r < after.size(); ++r) {
    SCOPED_TRACE(after[r][0]);
    EXPECT_EQ(after[r][16], after[r][15] == "1" ? "100.0" : "0.0");
  }
}

}  // namespace
}  // namespace qintara::testing
