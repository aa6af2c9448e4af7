#include "base/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qintara {
namespace {

// zlib's window size as deflateInit2 takes it: negative for raw deflate,
// 16 added for the gzip wrapper.
int windowBitsOf(DeflateForm form) { return form == DeflateForm::gzipMember ? MAX_WBITS + 16 : -MAX_WBITS; }

}  // namespace

Result<std::string> deflateBytes(std::string_view data, DeflateForm form) {
  using R = Result<std::string>;
  if (data.size() > std::numeric_limits<uInt>::max()) return R::failure("压缩数据过大");
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBitsOf(form), 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return R::failure("压缩初始化失败");
  // The bound covers a finished stream; a sync flush adds an empty stored
  // block, and the margin leaves room for it.
  const uLong bound = deflateBound(&zs, static_cast<uLong>(data.size())) + 16;
  if (bound > std::numeric_limits<uInt>::max()) {
    deflateEnd(&zs);
    return R::failure("压缩数据过大");
  }
  std::string out(bound, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const bool piece = form == DeflateForm::splicePiece;
  const int rc = deflate(&zs, piece ? Z_SYNC_FLUSH : Z_FINISH);
  // A flush is complete only when it left output room unused.
  const bool done = piece ? rc == Z_OK && zs.avail_in == 0 && zs.avail_out > 0 : rc == Z_STREAM_END;
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (!done) return R::failure("压缩失败");
  return out;
}

void appendStoredBlocks(std::string& out, std::string_view bytes) {
  constexpr size_t kMaxStored = 65535;
  while (!bytes.empty()) {
    const size_t size = std::min(bytes.size(), kMaxStored);
    // Not final, type 00; the three header bits are padded to the byte.
    out += '\0';
    out += static_cast<char>(size & 0xFF);
    out += static_cast<char>(size >> 8);
    out += static_cast<char>(~size & 0xFF);
    out += static_cast<char>((~size >> 8) & 0xFF);
    out.append(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
}

}  // namespace qintara
