/*
 * Builds a whole ZIP archive in one string. For each entry it writes a local header, the name and
 * the raw-Deflate data, then one central directory header per entry pointing back at that local
 * header's offset, then the end-of-central-directory record. The first pass keeps each entry's
 * CRC, compressed size and offset in a WrittenEntry, so the second pass can repeat them. Every
 * multi-byte field is little-endian, and sizes and counts are checked against the 16- or 32-bit
 * fields they go into.
 */
#include "docx/zip_writer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <zlib.h>

#include "base/deflate.h"

namespace qintara {
namespace {

constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr uint32_t kCentralHeaderSig = 0x02014b50;
constexpr uint32_t kEndOfCentralDirSig = 0x06054b50;
constexpr uint16_t kVersion20 = 20;  // Deflate needs version 2.0
constexpr uint16_t kMethodDeflate = 8;
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// MS-DOS date and time fields; the format starts in 1980.
uint16_t dosTime(const std::tm& t) {
  // Seconds are stored halved in 5 bits, and a leap second is capped at 59; 14:30:45 gives
  // (14<<11)|(30<<5)|22 = 29654.
  return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (std::min(t.tm_sec, 59) / 2));
}
uint16_t dosDate(const std::tm& t) {
  // The year is stored as an offset from 1980 in 7 bits, so it is clamped to 1980..2107.
  const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
  return static_cast<uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

struct WrittenEntry {
  // Points into the caller's vector, which outlives this call.
  const ZipEntry* entry;
  uint32_t crc;
  uint32_t compressedSize;
  uint32_t offset;  // of its local header
};

// The fields that the local and the central header share, from "version
// needed" to the name length.
void putCommonFields(std::string& out, const WrittenEntry& w, uint16_t time, uint16_t date) {
  put16(out, kVersion20);
  put16(out, 0);  // flags
  put16(out, kMethodDeflate);
  put16(out, time);
  put16(out, date);
  put32(out, w.crc);
  put32(out, w.compressedSize);
  put32(out, static_cast<uint32_t>(w.entry->data.size()));
  put16(out, static_cast<uint16_t>(w.entry->name.size()));
}

}  // namespace

Result<std::string> buildZipArchive(const std::vector<ZipEntry>& entries, const std::tm& modified) {
  using R = Result<std::string>;
  // The entry count goes into 16-bit fields of the end record.
  if (entries.size() > std::numeric_limits<uint16_t>::max()) return R::failure("压缩包条目过多");
  const uint16_t time = dosTime(modified);
  const uint16_t date = dosDate(modified);

  std::string out;
  std::vector<WrittenEntry> written;
  for (const auto& entry : entries) {
    // The name length is a 16-bit field and the sizes are 32-bit ones; zlib's crc32 also takes its
    // length as uInt.
    if (entry.name.size() > std::numeric_limits<uint16_t>::max() || entry.data.size() > kMax32 ||
        entry.data.size() > std::numeric_limits<uInt>::max())
      return R::failure("压缩包条目过大");
    auto compressed = deflateBytes(entry.data, DeflateForm::raw);
    if (!compressed) return R::failure(compressed.error());
    // Checked before the offset is taken, because the central header stores it in 32 bits.
    if (out.size() > kMax32) return R::failure("压缩包过大");
    // crc32 with a null buffer yields the initial value; the CRC covers the uncompressed data.
    const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(entry.data.data()),
                           static_cast<uInt>(entry.data.size()));
    WrittenEntry w{&entry, static_cast<uint32_t>(crc), static_cast<uint32_t>(compressed->size()),
                   static_cast<uint32_t>(out.size())};
    put32(out, kLocalHeaderSig);
    putCommonFields(out, w, time, date);
    put16(out, 0);  // extra field length
    out += entry.name;
    out += *compressed;
    written.push_back(w);
  }

  const uint64_t centralStart = out.size();
  for (const auto& w : written) {
    put32(out, kCentralHeaderSig);
    put16(out, kVersion20);  // made by: MS-DOS attributes, version 2.0
    putCommonFields(out, w, time, date);
    put16(out, 0);  // extra field length
    put16(out, 0);  // comment length
    put16(out, 0);  // disk number
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, w.offset);
    out += w.entry->name;
  }
  const uint64_t centralSize = out.size() - centralStart;
  // Checked only once the directory is written, since both values go into 32-bit fields of the end
  // record.
  if (centralStart > kMax32 || centralSize > kMax32) return R::failure("压缩包过大");

  put32(out, kEndOfCentralDirSig);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk where the central directory starts
  // Single-disk archive: the entries on this disk and the entries in total are the same count.
  put16(out, static_cast<uint16_t>(written.size()));
  put16(out, static_cast<uint16_t>(written.size()));
  put32(out, static_cast<uint32_t>(centralSize));
  put32(out, static_cast<uint32_t>(centralStart));
  put16(out, 0);  // comment length
  return out;
}

}  // namespace qintara
