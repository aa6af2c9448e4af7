// The two classroom documents the teacher writes to the desktop: the student
// login sheet and the double-click launcher page. They change nothing in the
// game, so the frame neither marks nor saves after them; the document is made
// under the lock and written after it.
#include "docx/desktop_file.h"
#include "docx/launcher.h"
#include "docx/login_sheet.h"
#include "handlers/teacher/commands.h"

namespace qintara {
namespace {

constexpr const char* kMsgDocxFailed = "生成 Word 文档失败：";
constexpr const char* kMsgDocxWritten = "已生成学生登录 Word 文档到桌面：";
constexpr const char* kMsgLauncherFailed = "生成桌面入口失败：";
constexpr const char* kMsgLauncherWritten = "已生成双击入口到桌面（可用极域文件分发群发全班）：";

Outcome written(const Result<std::string>& path, const char* failed, const char* done) {
  if (!path) return Outcome::refuse(failed + path.error());
  Json extra = Json::object();
  extra["path"] = *path;
  return Outcome::success(done + *path, std::move(extra));
}

}  // namespace

FilePlan cmdExportLoginDocx(ServerContext& ctx, const TeacherCommand&) {
  FilePlan plan;
  GameUnderLock live = GameUnderLock::of(ctx.state);
  const Game& g = live.game();
  plan.work = [&ctx, className = g.className, groupMode = g.groupMode]() {
    auto document = loginDocxForDesktop(className, groupMode, ctx);
    if (!document) return Outcome::refuse(kMsgDocxFailed + document.error());
    return written(writeToDesktop(ctx, *document), kMsgDocxFailed, kMsgDocxWritten);
  };
  return plan;
}

FilePlan cmdExportLauncherHTML(ServerContext& ctx, const TeacherCommand&) {
  FilePlan plan;
  plan.work = [&ctx, document = launcherForDesktop(ctx)]() {
    return written(writeToDesktop(ctx, document), kMsgLauncherFailed, kMsgLauncherWritten);
  };
  return plan;
}

}  // namespace qintara
