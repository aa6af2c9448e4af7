/*
 * Derives the address students are shown from the start-up values.
 */
#include "server/server_context.h"

#include "base/text.h"

namespace qintara {

std::string ServerContext::primaryStudentUrl() const {
  if (!studentUrls.empty()) return studentUrls.front();
  // With no LAN address found, the loopback URL uses the port actually bound.
  return strf("http://127.0.0.1:%d", port);
}

}  // namespace qintara
