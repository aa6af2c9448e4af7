// The student login sheet: a one-page Word document (a minimal Office Open
// XML package) telling students where and how to log in.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "docx/desktop_file.h"
#include "game/records.h"
#include "base/result.h"
#include "server/server_context.h"

namespace qintara {

// The sheet's file name is this prefix, the class name and ".docx".
inline constexpr const char* kLoginSheetFilePrefix = "ERP学生登录指引_";

// The .docx bytes of the sheet: the title, the class line with the classroom
// mode of groupMode and the date `writtenAt` (local time), the addresses (the
// first as main address, the others as spares, in order) and the steps.
// Fails with the archive writer's error.
Result<std::string> buildLoginDocxBytes(const std::string& title, const std::string& className,
                                        GroupMode groupMode, const std::vector<std::string>& studentUrls,
                                        const std::tm& writtenAt);

// "ERP学生登录指引_<class>.docx" for the class with the server's student
// addresses.
Result<DesktopDocument> loginDocxForDesktop(const std::string& className, GroupMode groupMode,
                                            const ServerContext& ctx);
// Writes it to the desktop (the data directory when there is none) and
// returns the full path of the file or the error.
Result<std::string> saveLoginDocxToDesktop(const Game& game, const ServerContext& ctx);

}  // namespace qintara
