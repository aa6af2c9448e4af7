// A ZIP archive writer for small in-memory documents: every entry compressed
// with Deflate, local headers followed by the central directory.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "base/result.h"

namespace qintara {

struct ZipEntry {
  std::string name;  // path inside the archive, '/' separated
  std::string data;
};

// The archive bytes with the entries in the given order, each stamped with
// the local time `modified`. Fails when the compressor fails or an entry or
// the archive is too large for a ZIP without 64-bit extensions.
Result<std::string> buildZipArchive(const std::vector<ZipEntry>& entries, const std::tm& modified);

}  // namespace qintara
