// File-system paths to and from UTF-8 text. A path is never built from a
// std::string directly: on Windows that goes through the system's narrow code
// page, which turns a Chinese folder name into another, garbled folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qintara {

std::filesystem::path pathFromUtf8(std::string_view text);
std::string pathToUtf8(const std::filesystem::path& path);

}  // namespace qintara
