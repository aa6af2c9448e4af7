#include "docx/desktop_file.h"

#include <exception>
#include <filesystem>

#include "platform/platform.h"
#include "types/text.h"
#include "types/utf8_path.h"

namespace qintara {

namespace fs = std::filesystem;

namespace {
constexpr const char* kMsgFileInUse = "文件正被其他程序（如 Word）占用，请关闭后重新生成";
}  // namespace

std::vector<std::string> studentAddressesOrLoopback(const ServerContext& ctx) {
  if (!ctx.studentUrls.empty()) return ctx.studentUrls;
  return {strf("http://127.0.0.1:%d", ctx.port)};
}

Result<std::string> writeToDesktop(const ServerContext& ctx, std::string_view fileName, std::string_view content) {
  using R = Result<std::string>;
  try {
    const fs::path folder = platform::desktopFolder().value_or(ctx.dataDir);
    std::error_code ec;
    fs::path target = fs::absolute(folder / pathFromUtf8(fileName), ec);
    if (ec) target = folder / pathFromUtf8(fileName);
    if (const Status written = platform::replaceFileDurably(target, content); !written) {
      if (platform::isFileHeldOpen(target)) return R::failure(kMsgFileInUse);
      return R::failure(written.error());
    }
    return pathToUtf8(target);
  } catch (const std::exception& e) {
    return R::failure(strf("写入文件失败：%s", e.what()));
  }
}

}  // namespace qintara
