// The web pages built into the program.
#pragma once

#include <optional>
#include <string_view>

namespace qintara {

// Content of a built-in page by file name ("student.html"), if it exists.
std::optional<std::string_view> builtinPage(std::string_view name);

}  // namespace qintara
