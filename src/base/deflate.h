// Deflate (RFC 1951) in the forms the program sends: a whole gzip member
// (replies), a whole raw stream (ZIP entries), and pieces that are spliced
// into one long gzip body (event streams).
//
// Splicing: a deflate stream is a sequence of blocks, and a block may begin at
// any bit. A piece made by a fresh compressor and ended with a sync flush
// ends on a byte boundary with non-final blocks, and its back-references
// reach no byte before its own first one. Such pieces, and stored blocks
// (raw bytes with a 5-byte header, also byte-aligned), can therefore follow
// one another in any order and number: their concatenation is one valid
// deflate stream that inflates to the concatenation of their texts. So a text
// shared by many streams is compressed once and the same bytes go to each.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace qintara {

enum class DeflateForm {
  gzipMember,  // gzip header, the data, the final block, the CRC trailer
  raw,         // raw blocks ending with the final block
  splicePiece, // raw non-final blocks ending byte-aligned, referring to nothing before them
};

// The data compressed at the default level; fails only when zlib cannot get
// memory or the data exceeds 4 GiB.
Result<std::string> deflateBytes(std::string_view data, DeflateForm form);

// Header bytes of one stored block (type, length, its complement).
inline constexpr size_t kStoredBlockHeader = 5;
// Appends the bytes as non-final stored blocks (at most 65,535 bytes each);
// nothing for no bytes.
void appendStoredBlocks(std::string& out, std::string_view bytes);

// The header of a gzip member with no name and no time, for a body of spliced
// pieces. A body that never ends needs no trailer.
inline constexpr std::string_view kGzipHeader{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10};

}  // namespace qintara
