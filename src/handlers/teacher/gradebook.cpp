/*
 * Serves the teacher's grade book as an xlsx download and as JSON grades. Both endpoints first
 * take a snapshot through currentGradeBook: the game's inputs and the file name are read under the
 * state lock, and the grades are computed after the lock is released. The download then tries each
 * work folder in turn until the workbook is written, and sends its bytes as an attachment. The
 * grades endpoint copies the grades JSON into the ok envelope.
 */
#include "handlers/teacher/gradebook.h"

#include <vector>

#include "gradebook/grade_book.h"
#include "gradebook/grade_book_xlsx.h"
#include "handlers/http_common.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "base/logger.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgGradeBookFailed = "生成成绩册失败：";

// fileName is filled inside the same lock as the inputs, so the name matches that snapshot; for
// example, year 2, half 1 gives "Gradebook_<sanitized id>_Y2_P1.xlsx".
GradeBook currentGradeBook(ServerContext& ctx, std::string& fileName) EXCLUDES(ctx.state.mutex) {
  GradeBookInput input;
  {
    StateLock locked(ctx.state);
    const Game& game = locked.game();
    input = gatherGradeBook(game);
    fileName = strf("Gradebook_%s_Y%d_P%d.xlsx", sanitizeFileID(game.classId).c_str(), game.year, game.half);
  }
  return computeGradeBook(input);
}

// Where the workbook may be made, in order: the system's temporary folder,
// the data folder, the program's folder. libxlsxwriter opens files by a path
// in the system's code page; a folder it cannot spell is passed over.
std::vector<std::filesystem::path> workFolders(const ServerContext& ctx) {
  std::vector<std::filesystem::path> folders;
  std::error_code ec;
  // The error_code overload does not throw; when there is no temp directory, that folder is left
  // out of the list.
  if (std::filesystem::path temp = std::filesystem::temp_directory_path(ec); !ec) folders.push_back(temp);
  folders.push_back(ctx.dataDir);
  // When the executable path is unknown, the folder list has just one or two entries.
  if (auto exe = platform::executablePath()) folders.push_back(exe->parent_path());
  return folders;
}

Result<std::string> writeWorkbook(const ServerContext& ctx, const GradeBook& book) {
  // This starts as a failure so that an empty folder list still returns a reason; each attempt
  // overwrites it, so a total failure reports the last folder's error.
  Result<std::string> bytes = Result<std::string>::failure("没有可用的临时文件夹");
  for (const std::filesystem::path& folder : workFolders(ctx)) {
    bytes = gradeBookXlsx(book, folder);
    if (bytes) break;
  }
  return bytes;
}

}  // namespace

http::Handler handleGradeBookXlsx(ServerContext& ctx) {
  return [&ctx](const http::Incoming& in) {
    std::string fileName;
    const GradeBook book = currentGradeBook(ctx, fileName);
    auto bytes = writeWorkbook(ctx, book);
    if (!bytes) {
      logLine(kMsgGradeBookFailed + bytes.error());
      // The same text goes to the log and to the 500 body.
      return http::plainText(bhttp::status::internal_server_error, kMsgGradeBookFailed + bytes.error());
    }
    http::Response res{bhttp::status::ok, in.msg.version()};
    res.set(bhttp::field::content_type, kXlsxContentType);
    res.set(bhttp::field::content_disposition, "attachment; filename=\"" + fileName + "\"");
    res.body() = std::move(*bytes);
    res.prepare_payload();
    return res;
  };
}

http::Handler handleGrades(ServerContext& ctx) {
  return [&ctx](const http::Incoming& in) {
    std::string fileName;
    const Json grades = gradesJSON(currentGradeBook(ctx, fileName));
    Json body = envelope(true, "ok");
    // Each top-level key of the grades is copied into the envelope, so a grades key with the same
    // name as an envelope key replaces it.
    for (const auto& item : grades.items()) body[item.key()] = item.value();
    return writeJSON(in, body);
  };
}

}  // namespace qintara
