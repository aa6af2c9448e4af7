// The two classroom documents the teacher writes to the desktop: the student
// login sheet and the double-click launcher page. They change nothing in the
// game, so the frame neither marks nor saves after them.
#include "docx/launcher.h"
#include "docx/login_sheet.h"
#include "handlers/teacher_commands.h"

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

Outcome cmdExportLoginDocx(ServerContext& ctx, const TeacherCommand&) {
  return written(saveLoginDocxToDesktop(ctx.state.game(), ctx), kMsgDocxFailed, kMsgDocxWritten);
}

Outcome cmdExportLauncherHTML(ServerContext& ctx, const TeacherCommand&) {
  return written(saveLauncherHTMLToDesktop(ctx), kMsgLauncherFailed, kMsgLauncherWritten);
}

}  // namespace qintara
