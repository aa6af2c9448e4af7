// Where the classroom documents go: the teacher's desktop, or the data
// directory when there is no desktop folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "types/result.h"
#include "types/server_context.h"

namespace qintara {

// The student addresses, or the loopback address with the listening port when
// the machine has none.
std::vector<std::string> studentAddressesOrLoopback(const ServerContext& ctx);

// Writes the content durably to fileName (UTF-8) on the desktop, or in the
// data directory when the desktop folder does not exist, replacing a file of
// that name. Returns the full path of the written file as UTF-8 text. A file
// that another program holds open is refused with a message asking to close
// it; a failed write leaves no temporary file behind.
Result<std::string> writeToDesktop(const ServerContext& ctx, std::string_view fileName, std::string_view content);

}  // namespace qintara
