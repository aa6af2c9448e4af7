/*
 * Encodes a text as a QR module matrix. generateQRMatrix picks the smallest version in kVersions
 * whose data codewords hold the text plus two header bytes, then draws the fixed patterns through
 * MatrixBuilder. Next, placeData fills every module not yet marked as function with the codewords,
 * and the format bits are written last. MatrixBuilder keeps a dark grid and a function grid side
 * by side, and placeData skips exactly the modules the function grid marks, so every pattern must
 * be drawn or reserved before it runs.
 */
#include "qr/qr_matrix.h"

#include <cstdint>

#include "qr/reed_solomon.h"
#include "base/text.h"

namespace qintara {
namespace {

// One version's parameters at level L; alignmentCentre is both the row and the column of the
// single alignment pattern.
struct VersionInfo {
  int version;
  int dataCodewords;
  int eccCodewords;
  int alignmentCentre;  // 0: no alignment pattern
};

// Level L, one Reed-Solomon block each.
constexpr VersionInfo kVersions[] = {
    {1, 19, 7, 0},
    {2, 34, 10, 18},
    {3, 55, 15, 22},
    {4, 80, 20, 26},
};

// Format information for level L with mask 0, bit 14 the most significant.
constexpr unsigned kFormatBits = 0x77C4;

class BitStream {
 public:
  void append(unsigned value, int bitCount) {
    // Appends the low bitCount bits of value, most significant first; higher bits of value are
    // ignored.
    for (int i = bitCount - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
  }
  size_t size() const { return bits_.size(); }
  std::vector<uint8_t> bytes() const {
    // Whole bytes only: trailing bits short of a byte are dropped, so callers pad to a multiple of
    // 8 first.
    std::vector<uint8_t> out(bits_.size() / 8, 0);
    for (size_t i = 0; i < out.size() * 8; ++i)
      if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
  }

 private:
  std::vector<bool> bits_;
};

// The data codewords followed by the error-correction codewords.
std::vector<uint8_t> encodeCodewords(std::string_view text, const VersionInfo& info) {
  const size_t capacityBits = static_cast<size_t>(info.dataCodewords) * 8;
  BitStream stream;
  stream.append(0b0100, 4);  // byte mode
  // An 8-bit count suffices because generateQRMatrix picks no version for more than 78 bytes.
  stream.append(static_cast<unsigned>(text.size()), 8);
  for (char c : text) stream.append(static_cast<uint8_t>(c), 8);
  // Up to four zero bits, fewer near capacity; e.g. 17 bytes in version 1 give 4 + 8 + 136 = 148
  // bits, so all four fit before 152.
  for (int i = 0; i < 4 && stream.size() < capacityBits; ++i) stream.append(0, 1);  // terminator
  while (stream.size() % 8 != 0) stream.append(0, 1);

  std::vector<uint8_t> codewords = stream.bytes();
  // Fills the remaining data codewords with 0xEC, 0x11, 0xEC ..., starting with 0xEC.
  for (bool first = true; codewords.size() < static_cast<size_t>(info.dataCodewords); first = !first)
    codewords.push_back(first ? 0xEC : 0x11);  // pad bytes, alternating
  const std::vector<uint8_t> ecc = rsRemainder(codewords, info.eccCodewords);
  codewords.insert(codewords.end(), ecc.begin(), ecc.end());
  return codewords;
}

class MatrixBuilder {
 public:
  explicit MatrixBuilder(int size) {
    m_.size = size;
    m_.dark.assign(static_cast<size_t>(size), std::vector<bool>(static_cast<size_t>(size), false));
    m_.function = m_.dark;
  }

  void setFunction(int row, int col, bool dark) {
    m_.dark[static_cast<size_t>(row)][static_cast<size_t>(col)] = dark;
    m_.function[static_cast<size_t>(row)][static_cast<size_t>(col)] = true;
  }
  void reserve(int row, int col) { m_.function[static_cast<size_t>(row)][static_cast<size_t>(col)] = true; }
  bool isFunction(int row, int col) const {
    return m_.function[static_cast<size_t>(row)][static_cast<size_t>(col)];
  }
  void setData(int row, int col, bool dark) { m_.dark[static_cast<size_t>(row)][static_cast<size_t>(col)] = dark; }

  // A 7 × 7 finder with its light separator ring, top-left corner at (top, left).
  void drawFinder(int top, int left) {
    // The loops run one module past each side of the 7 × 7 square to draw the light separator;
    // off-matrix cells are skipped, which clips the separator at the edges.
    for (int dr = -1; dr <= 7; ++dr) {
      for (int dc = -1; dc <= 7; ++dc) {
        const int row = top + dr;
        const int col = left + dc;
        if (row < 0 || row >= m_.size || col < 0 || col >= m_.size) continue;
        const bool inside = dr >= 0 && dr <= 6 && dc >= 0 && dc <= 6;
        const bool ring = dr == 0 || dr == 6 || dc == 0 || dc == 6;
        const bool centre = dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4;
        setFunction(row, col, inside && (ring || centre));
      }
    }
  }

  void drawTiming() {
    // Row 6 and column 6 between the separators, dark on even indices; e.g. size 21 runs i from 8
    // to 12.
    for (int i = 8; i <= m_.size - 9; ++i) {
      setFunction(6, i, i % 2 == 0);
      setFunction(i, 6, i % 2 == 0);
    }
  }

  void drawAlignment(int centre) {
    for (int dr = -2; dr <= 2; ++dr)
      for (int dc = -2; dc <= 2; ++dc)
        setFunction(centre + dr, centre + dc, dr == -2 || dr == 2 || dc == -2 || dc == 2 || (dr == 0 && dc == 0));
  }

  // Marks the format areas as function modules (their colours come later) and
  // sets the dark module.
  void reserveFormatAreas() {
    const int n = m_.size;
    for (int i = 0; i <= 8; ++i) {
      reserve(8, i);
      reserve(i, 8);
    }
    for (int i = n - 8; i < n; ++i) {
      reserve(8, i);
      reserve(i, 8);
    }
    // Dark module at row n-8, column 8; the later format copies do not cover it.
    setFunction(n - 8, 8, true);
  }

  // The zigzag: column pairs from the right edge, alternately upwards and
  // downwards, the right column of a pair first; column 6 is skipped.
  void placeData(const std::vector<uint8_t>& codewords) {
    const size_t totalBits = codewords.size() * 8;
    size_t bit = 0;
    bool upwards = true;
    // For size 21 the right columns are 20, 18, ..., 8, then 5, 3, 1: once 6 becomes 5 every later
    // pair stays shifted left by one.
    for (int right = m_.size - 1; right >= 1; right -= 2) {
      if (right == 6) right = 5;
      for (int step = 0; step < m_.size; ++step) {
        const int row = upwards ? m_.size - 1 - step : step;
        for (int col = right; col >= right - 1; --col) {
          // Function modules are skipped without consuming a bit.
          if (isFunction(row, col)) continue;
          bool dark = false;
          // Modules left after the last codeword bit start light and are masked like the rest.
          if (bit < totalBits) dark = ((codewords[bit / 8] >> (7 - bit % 8)) & 1) != 0;
          ++bit;
          // Mask pattern 0: invert where row + column is even.
          if ((row + col) % 2 == 0) dark = !dark;
          setData(row, col, dark);
        }
      }
      upwards = !upwards;
    }
  }

  void drawFormatBits(unsigned bits) {
    const int n = m_.size;
    auto bitAt = [bits](int i) { return ((bits >> i) & 1) != 0; };
    // First copy, around the top-left finder.
    for (int i = 9; i <= 14; ++i) setFunction(8, 14 - i, bitAt(i));
    setFunction(8, 7, bitAt(8));
    setFunction(8, 8, bitAt(7));
    setFunction(7, 8, bitAt(6));
    for (int i = 0; i <= 5; ++i) setFunction(i, 8, bitAt(i));
    // Second copy, split between the bottom-left and top-right finders.
    for (int i = 8; i <= 14; ++i) setFunction(n - 15 + i, 8, bitAt(i));
    // Bits 0 to 7 run right to left along row 8 from the last column; bits 8 to 14 run down column
    // 8 from row n-7.
    for (int i = 0; i <= 7; ++i) setFunction(8, n - 1 - i, bitAt(i));
  }

  QRMatrix take() { return std::move(m_); }

 private:
  QRMatrix m_;
};

}  // namespace

Result<QRMatrix> generateQRMatrix(std::string_view text) {
  const VersionInfo* info = nullptr;
  for (const auto& candidate : kVersions) {
    // Two bytes cover the 4-bit mode and 8-bit count, rounded up; e.g. version 1 holds 19 - 2 = 17
    // bytes, version 4 holds 78.
    if (static_cast<size_t>(candidate.dataCodewords) >= text.size() + 2) {
      info = &candidate;
      break;
    }
  }
  if (!info) return Result<QRMatrix>::failure(strf("二维码内容过长（最多 %d 字节）", static_cast<int>(kQRMaxBytes)));

  const int size = 17 + 4 * info->version;
  MatrixBuilder builder(size);
  builder.drawFinder(0, 0);
  builder.drawFinder(0, size - 7);
  builder.drawFinder(size - 7, 0);
  builder.drawTiming();
  if (info->alignmentCentre > 0) builder.drawAlignment(info->alignmentCentre);
  // Reserved before placeData so data skips these modules; their colours come from drawFormatBits
  // at the end.
  builder.reserveFormatAreas();
  builder.placeData(encodeCodewords(text, *info));
  builder.drawFormatBits(kFormatBits);
  return builder.take();
}

}  // namespace qintara
