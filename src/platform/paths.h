// Folder paths as the teacher types them and as two programs compare them,
// and reading a whole file; the same on every system (std::filesystem knows
// each one's separators).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qintara::platform {

// The path without a trailing separator: a folder typed as "D:\课堂 数据\"
// is the folder "D:\课堂 数据". A root ("D:\", "/") stays as it is.
std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& path);

// The folder's absolute form, with ".", "..", links and a trailing separator
// resolved as far as the folder exists; the path as given, made absolute,
// where that cannot be worked out.
std::filesystem::path canonicalFolder(const std::filesystem::path& folder);

// The bytes of a file; nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace qintara::platform
