/*
 * Writes a GradeBook into an .xlsx workbook with libxlsxwriter and returns the file's bytes. Each
 * of the five sheets goes through a Sheet object, which writes the cells, tracks each column's
 * width and keeps the first library error in a variable shared by all five. The grades sheet does
 * not store a fixed overall grade: each row holds a formula that reads the weights sheet by
 * absolute row, so kWeightRows, kOpsMaxRow, kLessonsRow and the GradeColumn order must stay in
 * step. gradeBookXlsx creates the sheets, fills them, sets column widths, closes the workbook,
 * reads the file back and removes it.
 */
#include "gradebook/grade_book_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "platform/paths.h"
#include "platform/platform.h"
#include "base/text.h"
#include "base/utf8_path.h"

namespace qintara {
namespace fs = std::filesystem;
namespace {

constexpr const char* kGradesSheet = "成绩";
constexpr const char* kCompaniesSheet = "企业";
constexpr const char* kReportsSheet = "报表核验";
constexpr const char* kTimelineSheet = "课堂记录";
constexpr const char* kWeightsSheet = "总评权重";
constexpr const char* kRight = "对";
constexpr const char* kWrong = "错";
constexpr const char* kYes = "是";
constexpr const char* kNo = "否";
constexpr const char* kPresent = "√";

// Column widths in character cells: a Chinese character takes two.
constexpr double kMinWidth = 6;
// Widths are padded by two in finish and then clamped to this range, so a long event text cannot
// make its column wider than 60.
constexpr double kMaxWidth = 60;

// Counts each lead byte's sequence as one character: one and two byte sequences count 1 and three
// or four byte sequences count 2. For example "企业A" is 3+3+1 bytes and gives 2+2+1 = 5.
double displayWidth(std::string_view text) {
  double width = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    width += len >= 3 ? 2 : 1;  // CJK and other wide characters are three or four bytes
    i += len;
  }
  return width;
}

// The workbook's cell formats.
struct Formats {
  lxw_format* header = nullptr;
  lxw_format* percent = nullptr;    // 66.7%
  lxw_format* oneDecimal = nullptr;  // 4.3
  lxw_format* dateTime = nullptr;   // 2026-03-05 10:15:30
  lxw_format* note = nullptr;

  // Every format belongs to the workbook, so all of them live until workbook_close.
  explicit Formats(lxw_workbook* wb) {
    header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_bg_color(header, 0xDDEBF7);
    format_set_border(header, LXW_BORDER_THIN);
    percent = workbook_add_format(wb);
    format_set_num_format(percent, "0.0%");
    oneDecimal = workbook_add_format(wb);
    format_set_num_format(oneDecimal, "0.0");
    dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    note = workbook_add_format(wb);
    format_set_italic(note);
    format_set_font_color(note, 0x595959);
  }
};

// One sheet being written: a header row, then rows of cells; the first error
// of the library is kept, and each column's width follows its longest text.
class Sheet {
 public:
  // A failed worksheet leaves ws_ null; the error is recorded here, and ok() keeps the caller from
  // writing to it.
  Sheet(lxw_workbook* wb, const char* name, const Formats& formats, lxw_error& error)
      : ws_(workbook_add_worksheet(wb, name)), formats_(formats), error_(error) {
    if (!ws_ && error_ == LXW_NO_ERROR) error_ = LXW_ERROR_MEMORY_MALLOC_FAILED;
  }
  bool ok() const { return ws_ != nullptr; }

  // The header goes in row 0, and freezing below it keeps the titles visible while the rows
  // scroll.
  void header(const std::vector<std::string>& titles) {
    for (size_t c = 0; c < titles.size(); ++c) text(0, c, titles[c], formats_.header);
    worksheet_freeze_panes(ws_, 1, 0);
  }
  void text(size_t row, size_t col, const std::string& value, lxw_format* format = nullptr) {
    // Empty text leaves the cell blank, and the grade formula's ="" tests rely on that for parts
    // that do not count.
    if (value.empty()) return;
    keep(worksheet_write_string(ws_, cellRow(row), cellCol(col), value.c_str(), format));
    fit(col, displayWidth(value));
  }
  // `shown` is the width of the text as displayed when it differs from the raw value, as with a
  // fraction shown as a percentage.
  void number(size_t row, size_t col, double value, lxw_format* format = nullptr, size_t shown = 0) {
    keep(worksheet_write_number(ws_, cellRow(row), cellCol(col), value, format));
    fit(col, shown ? shown : strf("%g", value).size());
  }
  // The cached value is what a reader shows before it recalculates; the width is fixed at 6
  // because the result is not known here.
  void formula(size_t row, size_t col, const std::string& formula, double value, lxw_format* format) {
    keep(worksheet_write_formula_num(ws_, cellRow(row), cellCol(col), formula.c_str(), format, value));
    fit(col, 6);
  }
  void dateTime(size_t row, size_t col, const lxw_datetime& value) {
    keep(worksheet_write_datetime(ws_, cellRow(row), cellCol(col), const_cast<lxw_datetime*>(&value),
                                  formats_.dateTime));
    fit(col, 19);
  }
  // Sets every column to its width; call after the last cell.
  void finish() {
    // Only columns that received a cell have an entry in widths_, so the columns after them keep
    // the default width.
    for (size_t c = 0; c < widths_.size(); ++c)
      keep(worksheet_set_column(ws_, cellCol(c), cellCol(c), std::clamp(widths_[c] + 2, kMinWidth, kMaxWidth), nullptr));
  }

 private:
  static lxw_row_t cellRow(size_t row) { return static_cast<lxw_row_t>(row); }
  static lxw_col_t cellCol(size_t col) { return static_cast<lxw_col_t>(col); }
  void fit(size_t col, double width) {
    if (widths_.size() <= col) widths_.resize(col + 1, 0);
    widths_[col] = std::max(widths_[col], width);
  }
  // Only the first error is kept, so the message shows where writing first failed and not some
  // later effect of it.
  void keep(lxw_error e) {
    if (e != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = e;
  }

  lxw_worksheet* ws_;
  const Formats& formats_;
  lxw_error& error_;
  std::vector<double> widths_;
};

// "A", "B", ... "AA": a column's letters.
std::string columnLetters(size_t col) {
  std::string letters;
  // Works as bijective base 26. Column 0 gives n=1, which is "A". Column 27 gives n=28: the first
  // step gives 'B' and n=1, the next gives 'A', so the result is "AB".
  for (size_t n = col + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// The columns of the grades sheet.
enum GradeColumn : size_t {
  kColId, kColName, kColCompany, kColRole, kColScore, kColRank, kColReportRate, kColReportFines, kColOps,
  kColOpsByKind,  // one per kind of operation
  // kColPeer comes after every operation kind column. The lesson columns start at kColLessons and
  // run one per lesson date.
  kColPeer = kColOpsByKind + kOperationKindCount, kColPeerCount, kColAttended, kColGrade, kColLessons
};

// The weights sheet: one row per part of the grade, then the class figures
// the grade reads (rows are 1-based as Excel numbers them).
struct WeightRow {
  const char* part;
  // A pointer to member, so writeWeights can read each weight from book.weights in table order.
  int32_t GradeWeights::*weight;
  const char* how;
};
// Row i of this table is written at zero-based row i+1, which is Excel row i+2. That is why
// gradeFormula reads the five weights from $B$2 to $B$6, in this exact order.
constexpr WeightRow kWeightRows[] = {
    {"综合得分", &GradeWeights::score, "企业综合得分（0～100）"},
    {"报表一次通过率", &GradeWeights::report, "本人所交报表的一次通过率×100；未交过报表的学生不计此项"},
    {"操作次数", &GradeWeights::ops, "本人操作次数÷全班最多操作次数×100"},
    {"互评", &GradeWeights::peer, "队友互评平均分×20；无人评分时不计此项"},
    {"出勤", &GradeWeights::attendance, "出勤次数÷课次×100；没有课次时不计此项"},
};
// Excel row numbers. writeWeights writes at one less, because Sheet rows are zero-based.
constexpr int kOpsMaxRow = 8;
constexpr int kLessonsRow = 9;

std::string weightRef(int excelRow) { return strf("'%s'!$B$%d", kWeightsSheet, excelRow); }

// The overall grade of the student on Excel row r: the weighted mean of the
// parts that count, as overallGrade works it out.
std::string gradeFormula(int r) {
  // A part counts only when its cell is not blank or its class figure is not zero. The result is
  // sum(weight×part)/sum(counted weights), rounded to one decimal. For example, with weights
  // 40/20/20/10/10, score 80, no reports, 5 of 10 ops, peer 4 and 3 of 4 lessons:
  // (3200+1000+800+750)/80 = 71.875, which shows as 71.9.
  const std::string ws = weightRef(2), wr = weightRef(3), wo = weightRef(4), wp = weightRef(5), wa = weightRef(6);
  const std::string opsMax = weightRef(kOpsMaxRow), lessons = weightRef(kLessonsRow);
  auto cell = [r](size_t col) { return columnLetters(col) + std::to_string(r); };
  const std::string rate = cell(kColReportRate), ops = cell(kColOps), peer = cell(kColPeer),
                    attended = cell(kColAttended), score = cell(kColScore);
  // The rate cell holds a fraction (0.667 shown as 66.7%), hence ×100. The peer mean is ×20, so a
  // mean of 5 maps to 100.
  const std::string sum = ws + "*" + score + "+IF(" + rate + "=\"\",0," + wr + "*" + rate + "*100)+IF(" + opsMax +
                          "=0,0," + wo + "*" + ops + "/" + opsMax + "*100)+IF(" + peer + "=\"\",0," + wp + "*" + peer +
                          "*20)+IF(" + lessons + "=0,0," + wa + "*" + attended + "/" + lessons + "*100)";
  const std::string weights = ws + "+IF(" + rate + "=\"\",0," + wr + ")+IF(" + opsMax + "=0,0," + wo + ")+IF(" + peer +
                              "=\"\",0," + wp + ")+IF(" + lessons + "=0,0," + wa + ")";
  // When no weight counts, the cell shows empty text, matching the none result of overallGrade.
  return "=IF((" + weights + ")=0,\"\",ROUND((" + sum + ")/(" + weights + "),1))";
}

void writeGrades(Sheet& s, const GradeBook& book, const Formats& f) {
  std::vector<std::string> titles = {"学号", "姓名", "企业", "角色", "综合得分", "排名", "报表一次通过率", "报表罚款(万)",
                                     "操作次数"};
  for (const auto& kind : kOperationKinds) titles.push_back(kind.label);
  for (const char* t : {"互评", "互评人数", "出勤", "总评"}) titles.push_back(t);
  for (size_t i = 0; i < book.lessonDates.size(); ++i)
    titles.push_back(strf("第%d次课 %s", static_cast<int>(i + 1), book.lessonDates[i].c_str()));
  s.header(titles);
  // Students are written in book order. Sheet row i+1 is Excel row i+2, and that is the row the
  // formula is built for.
  for (size_t i = 0; i < book.students.size(); ++i) {
    const GradeStudent& st = book.students[i];
    const size_t row = i + 1;
    s.text(row, kColId, st.studentId);
    s.text(row, kColName, st.name);
    s.text(row, kColCompany, st.company);
    s.text(row, kColRole, st.roleTitle);
    s.number(row, kColScore, st.score);
    s.number(row, kColRank, st.rank);
    if (st.reportPassRate) s.number(row, kColReportRate, *st.reportPassRate, f.percent, 6);
    if (st.reportFines) s.number(row, kColReportFines, *st.reportFines);
    s.number(row, kColOps, st.ops);
    for (size_t k = 0; k < kOperationKindCount; ++k) s.number(row, kColOpsByKind + k, st.opsByKind[k]);
    if (st.peerMean) s.number(row, kColPeer, *st.peerMean, f.oneDecimal, 4);
    s.number(row, kColPeerCount, st.peerCount);
    s.number(row, kColAttended, st.attended);
    // A student with no grade caches 0 here, and the formula itself gives empty text once it is
    // recalculated.
    s.formula(row, kColGrade, gradeFormula(static_cast<int>(row + 1)), st.grade.value_or(0), f.oneDecimal);
    // The lesson columns are marked only for lessons attended, so absences are left blank.
    for (size_t l = 0; l < st.present.size(); ++l)
      if (st.present[l]) s.text(row, kColLessons + l, kPresent);
  }
}

void writeWeights(Sheet& s, const GradeBook& book, const Formats& f) {
  s.header({"项目", "权重(%)", "计分方法"});
  size_t row = 1;
  for (const WeightRow& w : kWeightRows) {
    s.text(row, 0, w.part);
    s.number(row, 1, book.weights.*(w.weight));
    s.text(row, 2, w.how);
    ++row;
  }
  s.text(kOpsMaxRow - 1, 0, "全班最多操作次数");
  const std::string opsColumn = columnLetters(kColOps);
  // With no students, the MAX range would run from row 2 to row 1, so a plain 0 is written
  // instead. The grade formula then leaves out the operations part.
  if (book.students.empty()) {
    s.number(kOpsMaxRow - 1, 1, 0);
  } else {
    // The formula keeps the maximum live if operation counts are edited on the grades sheet.
    // book.opsMax is only its cached value.
    s.formula(kOpsMaxRow - 1, 1,
              strf("=MAX('%s'!%s2:%s%d)", kGradesSheet, opsColumn.c_str(), opsColumn.c_str(),
                   static_cast<int>(book.students.size() + 1)),
              book.opsMax, nullptr);
  }
  s.text(kOpsMaxRow - 1, 2, "由成绩表的操作次数算出");
  s.text(kLessonsRow - 1, 0, "课次");
  s.number(kLessonsRow - 1, 1, static_cast<double>(book.lessonDates.size()));
  s.text(kLessonsRow - 1, 2, "本课程上课的天数");
  // Zero-based row 10 is Excel row 11, which leaves one blank row below the lesson count.
  s.text(kLessonsRow + 1, 0, "改动上面的权重，成绩表中每位学生的总评会随之重算；权重合计不必是 100。", f.note);
}

// One row per GradeCompanyPeriod, in book order. The last column stays blank while firstPassed is
// none.
void writeCompanies(Sheet& s, const GradeBook& book) {
  s.header({"企业", "期间", "净资产", "营业收入", "净利润", "综合得分", "排名", "报表一次通过"});
  for (size_t i = 0; i < book.periods.size(); ++i) {
    const GradeCompanyPeriod& p = book.periods[i];
    const size_t row = i + 1;
    s.text(row, 0, p.company);
    s.text(row, 1, p.period);
    s.number(row, 2, p.equity);
    s.number(row, 3, p.revenue);
    s.number(row, 4, p.netProfit);
    s.number(row, 5, p.score);
    s.number(row, 6, p.rank);
    if (p.firstPassed) s.text(row, 7, *p.firstPassed ? kYes : kNo);
  }
}

// The item columns follow kCheckedItemNames. An item that was not compared stays blank rather than
// showing right or wrong.
void writeReports(Sheet& s, const GradeBook& book) {
  std::vector<std::string> titles = {"企业", "学生", "期间"};
  for (const char* item : kCheckedItemNames) titles.push_back(item);
  titles.push_back("罚款(万)");
  s.header(titles);
  for (size_t i = 0; i < book.reports.size(); ++i) {
    const GradeReport& r = book.reports[i];
    const size_t row = i + 1;
    s.text(row, 0, r.company);
    s.text(row, 1, r.student);
    s.text(row, 2, r.period);
    for (size_t item = 0; item < kCheckedItemCount; ++item)
      if (r.right[item]) s.text(row, 3 + item, *r.right[item] ? kRight : kWrong);
    s.number(row, 3 + kCheckedItemCount, r.fine);
  }
}

// "2026-03-05 10:15:30" as a date-time cell; nothing for another text.
std::optional<lxw_datetime> dateTimeOf(const std::string& text) {
  lxw_datetime t{};
  double seconds = 0;
  // All six fields must parse. Seconds are read as a double so that fractional seconds are
  // accepted.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%lf", &t.year, &t.month, &t.day, &t.hour, &t.min, &seconds) != 6)
    return std::nullopt;
  // Rejects out-of-range fields so that only plausible times become date cells; anything else is
  // kept as text by writeTimeline.
  if (t.year < 1900 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
      t.min < 0 || t.min > 59 || seconds < 0 || seconds >= 60)
    return std::nullopt;
  t.sec = seconds;
  return t;
}

void writeTimeline(Sheet& s, const GradeBook& book) {
  s.header({"时间", "事件"});
  for (size_t i = 0; i < book.timeline.size(); ++i) {
    const ClassEvent& e = book.timeline[i];
    if (auto at = dateTimeOf(e.at)) {
      s.dateTime(i + 1, 0, *at);
    } else {
      s.text(i + 1, 0, e.at);
    }
    s.text(i + 1, 1, e.text);
  }
}

// A file name no other export of this process or another uses at once.
fs::path uniqueFile(const fs::path& folder) {
  // The steady clock tick keeps names apart across runs. The process-wide counter keeps apart two
  // calls that land on the same tick, even from different threads.
  static std::atomic<uint64_t> count{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return folder / strf("qintara-gradebook-%llx-%llu.xlsx", static_cast<unsigned long long>(now),
                       static_cast<unsigned long long>(count.fetch_add(1)));
}

}  // namespace

Result<std::string> gradeBookXlsx(const GradeBook& book, const fs::path& workFolder) {
  const fs::path file = uniqueFile(workFolder);
  // libxlsxwriter takes narrow C strings, so both paths are converted. Either conversion failing
  // ends the call before anything is created.
  auto fileName = platform::pathForCLibrary(file);
  auto folderName = platform::pathForCLibrary(workFolder);
  if (!fileName || !folderName) return Result<std::string>::failure("临时文件夹的路径无法使用：" + pathToUtf8(file));

  lxw_workbook_options options{};
  // `folderName` must outlive workbook_close, which is when libxlsxwriter uses its temporary
  // files.
  options.tmpdir = folderName->data();
  lxw_workbook* wb = workbook_new_opt(fileName->c_str(), &options);
  if (!wb) return Result<std::string>::failure("无法创建工作簿");
  lxw_doc_properties properties{};
  // `title` stays in scope until the end of the function, past workbook_close.
  const std::string title = book.className + " 成绩册";
  properties.title = const_cast<char*>(title.c_str());
  properties.author = const_cast<char*>("Qintara");
  workbook_set_properties(wb, &properties);

  lxw_error error = LXW_NO_ERROR;
  // Sheets are added in this order, which is the tab order in the workbook. The weights sheet is
  // last, and the grade formulas refer to it by name.
  const Formats formats(wb);
  Sheet grades(wb, kGradesSheet, formats, error);
  Sheet companies(wb, kCompaniesSheet, formats, error);
  Sheet reports(wb, kReportsSheet, formats, error);
  Sheet timeline(wb, kTimelineSheet, formats, error);
  Sheet weights(wb, kWeightsSheet, formats, error);
  // If any worksheet failed, nothing is written. The workbook is still closed below so that it is
  // released.
  if (grades.ok() && companies.ok() && reports.ok() && timeline.ok() && weights.ok()) {
    writeGrades(grades, book, formats);
    writeCompanies(companies, book);
    writeReports(reports, book);
    writeTimeline(timeline, book);
    writeWeights(weights, book, formats);
    for (Sheet* s : {&grades, &companies, &reports, &timeline, &weights}) s->finish();
  }
  // Closing writes the file. Its error counts only when no earlier error was kept.
  const lxw_error closed = workbook_close(wb);
  if (error == LXW_NO_ERROR) error = closed;
  std::optional<std::string> bytes;
  if (error == LXW_NO_ERROR) bytes = platform::readWholeFile(file);
  std::error_code ec;
  // The file is removed on success and on failure alike. A failed removal is ignored through `ec`.
  fs::remove(file, ec);
  if (error != LXW_NO_ERROR) return Result<std::string>::failure(std::string("写入工作簿失败：") + lxw_strerror(error));
  if (!bytes) return Result<std::string>::failure("读取生成的工作簿失败");
  return std::move(*bytes);
}

}  // namespace qintara
