// Where the classroom documents go: the teacher's desktop, or the data
// directory when there is no desktop folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "server/server_context.h"

namespace qintara {

// The student addresses, or the loopback address with the listening port when
// the machine has none.
std::vector<std::string> studentAddressesOrLoopback(const ServerContext& ctx);

// A classroom document made for the desktop: its file name (UTF-8) and bytes.
struct DesktopDocument {
  std::string fileName;
  std::string content;
};

// Writes the document durably on the desktop, or in the data directory when
// the desktop folder does not exist, replacing a file of that name. Returns
// the full path of the written file as UTF-8 text. A file that another
// program holds open is refused with a message asking to close it; a failed
// write leaves no temporary file behind.
Result<std::string> writeToDesktop(const ServerContext& ctx, const DesktopDocument& document);

// Temporaries of the documents' writes that a killed process left on the
// desktop (older than a minute, so another program's write in progress is
// left alone).
void removeDesktopLeftovers(const ServerContext& ctx);

}  // namespace qintara
