#include "docx/desktop_file.h"

#include <exception>
#include <filesystem>

#include "platform/platform.h"
#include "types/text.h"

namespace qintara {

namespace fs = std::filesystem;

std::vector<std::string> studentAddressesOrLoopback(const ServerContext& ctx) {
  if (!ctx.studentUrls.empty()) return ctx.studentUrls;
  return {strf("http://127.0.0.1:%d", ctx.port)};
}

Result<std::string> writeToDesktop(const ServerContext& ctx, std::string_view fileName, std::string_view content) {
  using R = Result<std::string>;
  // Paths are built from UTF-8 explicitly so that Chinese file names come out
  // right on Windows too, whatever the system code page.
  try {
    const fs::path folder = platform::desktopFolder().value_or(ctx.dataDir);
    const std::u8string name(reinterpret_cast<const char8_t*>(fileName.data()), fileName.size());
    std::error_code ec;
    fs::path target = fs::absolute(folder / fs::path(name), ec);
    if (ec) target = folder / fs::path(name);
    const Status written = platform::replaceFileDurably(target, content);
    if (!written) return R::failure(written.error());
    const std::u8string full = target.u8string();
    return std::string(reinterpret_cast<const char*>(full.data()), full.size());
  } catch (const std::exception& e) {
    return R::failure(strf("写入文件失败：%s", e.what()));
  }
}

}  // namespace qintara
