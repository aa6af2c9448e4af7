/*
 * Writes classroom documents to the desktop folder, or to the data directory when
 * platform::desktopFolder finds none, and removes temporaries left by interrupted writes.
 * writeToDesktop turns platform failures into user-facing messages and logs the full detail.
 */
#include "docx/desktop_file.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "docx/launcher.h"
#include "docx/login_sheet.h"
#include "platform/platform.h"
#include "base/logger.h"
#include "base/text.h"
#include "base/utf8_path.h"

namespace qintara {

namespace fs = std::filesystem;

namespace {
constexpr const char* kMsgFileInUse = "文件正被其他程序（如 Word）占用，请关闭后重新生成";
}  // namespace

std::vector<std::string> studentAddressesOrLoopback(const ServerContext& ctx) {
  if (!ctx.studentUrls.empty()) return ctx.studentUrls;
  return {strf("http://127.0.0.1:%d", ctx.port)};
}

Result<std::string> writeToDesktop(const ServerContext& ctx, const DesktopDocument& document) {
  using R = Result<std::string>;
  try {
    const fs::path folder = platform::desktopFolder().value_or(ctx.dataDir);
    std::error_code ec;
    // If absolute() fails, the relative path is used instead, so the returned path may not be
    // absolute.
    fs::path target = fs::absolute(folder / pathFromUtf8(document.fileName), ec);
    if (ec) target = folder / pathFromUtf8(document.fileName);
    if (const Status written = platform::replaceFileDurably(target, document.content); !written) {
      logLine("桌面文件写入失败：" + written.logText());
      // A file that another program holds open gets the close-it message instead of the platform's
      // error.
      if (platform::isFileHeldOpen(target)) return R::failure(kMsgFileInUse);
      return R::failure(written.error());
    }
    return pathToUtf8(target);
  } catch (const std::exception& e) {
    return R::failure(strf("写入文件失败：%s", e.what()));
  }
}

}  // namespace qintara

namespace qintara {

void removeDesktopLeftovers(const ServerContext& ctx) {
  const fs::path folder = platform::desktopFolder().value_or(ctx.dataDir);
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  // A directory error ends the scan without a report.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != platform::kTempSuffix) continue;
    const std::string name = pathToUtf8(path.filename());
    const bool ours = name.starts_with(kLauncherFileName) || name.starts_with(kLoginSheetFilePrefix);
    std::error_code timeError;
    const auto written = fs::last_write_time(path, timeError);
    // A file is removed only when it has the temporary suffix, its name starts with the launcher
    // name or the login sheet prefix, and it is at least a minute old.
    if (!ours || timeError || now - written < std::chrono::minutes(1)) continue;
    platform::removeFile(path);
  }
}

}  // namespace qintara
