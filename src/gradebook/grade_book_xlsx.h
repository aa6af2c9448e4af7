// The grade book as an Excel workbook (.xlsx, Excel 2007 and later, WPS),
// written with libxlsxwriter. Sheets: 成绩 (one row per student, the overall
// grade as a formula over the row and the weights), 企业 (each company in
// each period), 报表核验 (each report checked), 课堂记录 (the timeline) and
// 总评权重 (the weights the grade formula reads). Chinese names, frozen
// headers, columns as wide as their text, numbers as numbers, times as
// date-time cells.
#pragma once

#include <filesystem>
#include <string>

#include "gradebook/grade_book.h"
#include "base/result.h"

namespace qintara {

inline constexpr const char* kXlsxContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The workbook's bytes. It is written to a file of its own in `workFolder`
// (with libxlsxwriter's temporary files beside it), read back and removed;
// the error names what failed.
Result<std::string> gradeBookXlsx(const GradeBook& book, const std::filesystem::path& workFolder);

}  // namespace qintara
