/*
 * Normalises folder paths so that two spellings of one folder compare equal, and reads a file into
 * memory. canonicalFolder makes the path absolute, resolves what exists, and then hands the result
 * to withoutTrailingSeparator, which every return path uses.
 */
#include "platform/paths.h"

#include <fstream>
#include <sstream>

namespace qintara::platform {
namespace fs = std::filesystem;

fs::path withoutTrailingSeparator(const fs::path& path) {
  fs::path out = path;
  // Each round drops one separator, so doubled ones go as well.
  while (out.has_relative_path() && !out.has_filename()) {
    fs::path parent = out.parent_path();
    // Stops when the parent is not shorter than the path, so the loop can never run without making
    // progress.
    if (parent.native().size() >= out.native().size()) break;
    out = std::move(parent);
  }
  return out;
}

fs::path canonicalFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  // With no absolute form the path stays relative, only normalised lexically.
  if (ec) return withoutTrailingSeparator(folder.lexically_normal());
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  // If resolving fails, the absolute path is still cleaned of "." and "..", but links stay
  // unresolved.
  if (ec) canonical = absolute.lexically_normal();
  return withoutTrailingSeparator(canonical);
}

std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only bad() counts as a read failure; an empty file yields an empty string, not nothing.
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace qintara::platform
