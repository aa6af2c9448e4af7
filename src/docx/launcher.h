// The desktop launcher: a self-contained HTML file that a teacher copies to
// every student machine. Opened there, it probes the teacher machine's
// addresses and jumps to the first that answers; otherwise it shows them as
// buttons.
#pragma once

#include <string>
#include <vector>

#include "docx/desktop_file.h"
#include "base/result.h"
#include "server/server_context.h"

namespace qintara {

inline constexpr const char* kLauncherFileName = "双击进入Qintara实训.html";

// The page text for the title and the student addresses (in list order: the
// main address, then the spares).
std::string buildLauncherHTML(const std::string& title, const std::vector<std::string>& studentUrls);

// "双击进入Qintara实训.html" with the server's student addresses.
DesktopDocument launcherForDesktop(const ServerContext& ctx);
// Writes it to the desktop (the data directory when there is none) and
// returns the full path of the file or the error.
Result<std::string> saveLauncherHTMLToDesktop(const ServerContext& ctx);

}  // namespace qintara
