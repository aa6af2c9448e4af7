// Test helper: reads a ZIP archive back with Python's zipfile (an independent
// reader) and returns its report as JSON.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/json.h"

namespace qintara::testing {

inline bool pythonPresent() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The report of inspect_zip.py for the archive at path, or the reader's
// error (for an archive zipfile rejects).
inline Result<Json> inspectZip(const std::filesystem::path& archive) {
  const auto report = archive.parent_path() / (archive.filename().string() + ".json");
  const std::string cmd = "python3 '" QINTARA_SOURCE_DIR "/tests/docx/inspect_zip.py' '" + archive.string() +
                          "' > '" + report.string() + "' 2>&1";
  if (std::system(cmd.c_str()) != 0) return Result<Json>::failure(readWholeFile(report));
  return parseJSON(readWholeFile(report));
}

inline std::string hexOf(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace qintara::testing
