// Deflate in its three forms, checked by inflating with zlib: whole members
// and raw streams round-trip, and spliced pieces and stored blocks in any
// order make one gzip body that inflates, piece by piece, to their texts.
#include "base/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <vector>

namespace qintara {
namespace {

// Inflates a body fed in parts; after each part, everything decoded so far.
class Inflater {
 public:
  explicit Inflater(int windowBits) { ok_ = inflateInit2(&zs_, windowBits) == Z_OK; }
  ~Inflater() { inflateEnd(&zs_); }
  // The text decoded so far, or nothing when the data is not valid deflate.
  std::optional<std::string> feed(std::string_view part) {
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    zs_.avail_in = static_cast<uInt>(part.size());
    char buf[4096];
    do {
      zs_.next_out = reinterpret_cast<Bytef*>(buf);
      zs_.avail_out = sizeof buf;
      const int rc = inflate(&zs_, Z_SYNC_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return std::nullopt;
      text_.append(buf, sizeof buf - zs_.avail_out);
    } while (zs_.avail_in > 0 || zs_.avail_out == 0);
    return ok_ ? std::optional<std::string>(text_) : std::nullopt;
  }

 private:
  z_stream zs_{};
  bool ok_ = false;
  std::string text_;
};

std::string repeated(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(Deflate, WholeFormsRoundTrip) {
  const std::string board = repeated(R"({"name":"甲公司","equity":1234567,"stage":2},)", 300);
  for (const std::string& text : {std::string(), std::string("x"), board}) {
    auto gzip = deflateBytes(text, DeflateForm::gzipMember);
    auto raw = deflateBytes(text, DeflateForm::raw);
    ASSERT_TRUE(gzip && raw);
    EXPECT_EQ(Inflater(MAX_WBITS + 16).feed(*gzip), text);
    EXPECT_EQ(Inflater(-MAX_WBITS).feed(*raw), text);
  }
  EXPECT_LT(deflateBytes(board, DeflateForm::gzipMember)->size(), board.size() / 8);
}

TEST(Deflate, SplicedPiecesAndStoredBlocksInflateToTheirTexts) {
  const std::string board = repeated(R"({"name":"乙公司","equity":-98765,"stage":3},)", 400);
  const std::string big(70000, 'z');  // more than one stored block holds
  struct Part {
    std::string text;
    bool piece;  // a splice piece, else stored blocks
  };
  const std::vector<std::vector<Part>> bodies = {
      {{"retry: 2000\ndata: {", false}, {board, true}, {"}\n\n", false}},
      // The same piece twice in a row and after other data: its references
      // stay inside it, whatever the window holds before it.
      {{board, true}, {board, true}, {"x", false}, {board, true}},
      {{big, false}, {"abcabcabcabcabcabc", true}, {big, true}, {"", false}},
  };
  for (size_t b = 0; b < bodies.size(); ++b) {
    SCOPED_TRACE(b);
    Inflater inflater(MAX_WBITS + 16);
    ASSERT_EQ(inflater.feed(kGzipHeader), "");
    std::string expected;
    for (const Part& part : bodies[b]) {
      std::string bytes;
      if (part.piece) {
        auto piece = deflateBytes(part.text, DeflateForm::splicePiece);
        ASSERT_TRUE(piece);
        bytes = *piece;
      } else {
        appendStoredBlocks(bytes, part.text);
        EXPECT_EQ(bytes.size(), part.text.size() + kStoredBlockHeader * ((part.text.size() + 65534) / 65535));
      }
      expected += part.text;
      // Each part ends byte-aligned: all of its text comes out at once.
      EXPECT_EQ(inflater.feed(bytes), expected);
    }
  }
}

}  // namespace
}  // namespace qintara
