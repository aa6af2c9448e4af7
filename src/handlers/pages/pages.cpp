/*
 * Fills a built-in page with the context's default PIN at each placeholder before serving it; an
 * unknown page goes straight to serveHTML.
 */
#include "handlers/pages/pages.h"

#include "handlers/http_common.h"

namespace qintara {

http::Response servePage(const ServerContext& ctx, std::string_view fileName) {
  auto page = builtinPage(fileName);
  // serveHTML turns the empty optional into its 500 reply.
  if (!page) return serveHTML(page);
  std::string html(*page);
  static constexpr std::string_view kPlaceholder = "{{DEFAULT_PIN}}";
  for (auto pos = html.find(kPlaceholder); pos != std::string::npos; pos = html.find(kPlaceholder, pos))
    html.replace(pos, kPlaceholder.size(), ctx.defaultPin);
  return serveHTML(std::string_view(html));
}

}  // namespace qintara
