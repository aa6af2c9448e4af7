// What a failed file operation tells: the sentence for the teacher, chosen by
// the system's error code, and the detail for the log. The Windows table is
// kept here, outside windows/, so that the tests of every build check it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qintara::platform {

// The teacher's sentence for a Windows system error code (GetLastError) of a
// file or folder operation: what went wrong in words the teacher can act on,
// "操作失败（错误代码 N）" for a code without one.
std::string windowsFileErrorReason(uint32_t code);

// The failure of an operation on a path, for the log as well as the teacher:
// the reason, and the detail "<operation> <path>：错误 <code>（<system text>）".
Status fileFailure(std::string reason, std::string_view operation, const std::filesystem::path& path, long code,
                   std::string_view systemText);

}  // namespace qintara::platform
