/*
 * Checks the Reed–Solomon helpers and the QR matrix generator against arithmetic done separately
 * in this file. gfMul, evalPoly and alphaPow compute values in GF(256) without calling the
 * library, so the tests can check generator roots and codeword validity independently. The matrix
 * tests pick a version from the byte count and check the finder, timing, alignment and dark
 * modules. They also check both copies of the format word and that the remaining data area has the
 * standard size for each of versions 1 to 4.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qr/qr_matrix.h"
#include "qr/reed_solomon.h"

namespace qintara {
namespace {

// Carry-less shift-and-add multiplication: each set bit of b XORs the shifted a into p, and
// whenever a shift reaches bit 8 the field polynomial 0x11D folds it back into eight bits. For
// example, gfMul(128, 2) shifts 128 to 256, reduces it to 29 and returns 29.
uint8_t gfMul(uint8_t a, uint8_t b) {
  unsigned p = 0, x = a;
  for (unsigned y = b; y; y >>= 1) {
    if (y & 1) p ^= x;
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  return static_cast<uint8_t>(p);
}

// Value of a polynomial (highest power first) at x, by Horner's rule.
uint8_t evalPoly(const std::vector<uint8_t>& poly, uint8_t x) {
  uint8_t acc = 0;
  for (uint8_t c : poly) acc = gfMul(acc, x) ^ c;
  return acc;
}

// Alpha is 2, multiplied in k times, so alphaPow(0) is 1 and alphaPow(8) is 29, since 2^7 is 128
// and the next doubling wraps as in gfMul.
uint8_t alphaPow(int k) {
  uint8_t v = 1;
  for (int i = 0; i < k; ++i) v = gfMul(v, 2);
  return v;
}

TEST(ReedSolomon, GeneratorOfDegreeSevenMatchesTheKnownPolynomial) {
  // Coefficients run from the highest power down, and the leading coefficient is 1.
  EXPECT_EQ(rsGenerator(7), (std::vector<uint8_t>{1, 127, 122, 154, 164, 11, 68, 117}));
}

// The roots must start at alpha^0, so alpha^degree is checked not to be a root.
TEST(ReedSolomon, GeneratorsHaveExactlyTheFirstPowersOfAlphaAsRoots) {
  for (int degree : {7, 10, 15, 20}) {
    const auto g = rsGenerator(degree);
    ASSERT_EQ(g.size(), static_cast<size_t>(degree + 1));
    EXPECT_EQ(g.front(), 1);
    for (int k = 0; k < degree; ++k) EXPECT_EQ(evalPoly(g, alphaPow(k)), 0) << degree << " " << k;
    EXPECT_NE(evalPoly(g, alphaPow(degree)), 0) << degree;
  }
}

TEST(ReedSolomon, RemainderMatchesAWorkedExampleAndMakesAValidCodeword) {
  // "HELLO WORLD" as version 1-M data codewords, with its published ECC.
  const std::vector<uint8_t> data{32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17};
  // A version 1-M block takes 10 error-correction codewords, computed here over the 16 data
  // codewords.
  EXPECT_EQ(rsRemainder(data, 10), (std::vector<uint8_t>{196, 35, 39, 119, 235, 215, 231, 226, 93, 23}));

  // Appending the remainder gives data·x^n plus the remainder, which is a multiple of the
  // generator. The whole codeword therefore has to vanish at every generator root.
  for (int n : {7, 10, 15, 20}) {
    std::vector<uint8_t> codeword{0x40, 0x1C, 0x86, 0x87, 0x47, 0x47, 0x07, 0x3A, 0x00, 0xEC, 0x11};
    const auto ecc = rsRemainder(codeword, n);
    ASSERT_EQ(ecc.size(), static_cast<size_t>(n));
    codeword.insert(codeword.end(), ecc.begin(), ecc.end());
    for (int k = 0; k < n; ++k) EXPECT_EQ(evalPoly(codeword, alphaPow(k)), 0) << n << " " << k;
  }
}

TEST(QRMatrix, VersionFollowsTheByteCount) {
  struct Case {
    std::string text;
    // The matrix side is 17 + 4·version. The table puts the limits at 17, 32, 53 and 78 bytes for
    // versions 1 to 4, and text above 78 bytes is refused.
    int size;  // 0: too long
  };
  const std::vector<Case> cases{
      {"", 21},
      {std::string(17, 'a'), 21},
      {std::string(18, 'a'), 25},
      {"http://192.168.100.200:8080", 25},  // 27 bytes
      {std::string(32, 'a'), 25},
      {std::string(33, 'a'), 29},
      {std::string(53, 'a'), 29},
      {std::string(54, 'a'), 33},
      {std::string(78, 'a'), 33},
      {std::string(79, 'a'), 0},
      {"学生登录地址", 25},  // 6 characters, 18 UTF-8 bytes
  };
  for (const auto& c : cases) {
    auto m = generateQRMatrix(c.text);
    if (c.size == 0) {
      EXPECT_FALSE(m.ok()) << c.text.size();
      continue;
    }
    ASSERT_TRUE(m.ok()) << c.text.size();
    EXPECT_EQ(m->size, c.size) << c.text.size();
    EXPECT_EQ(m->dark.size(), static_cast<size_t>(c.size));
    EXPECT_EQ(m->function.size(), static_cast<size_t>(c.size));
  }
}

// Reads a format word: bit i of the result is taken from cells[14 - i].
unsigned readBits(const QRMatrix& m, const std::vector<std::pair<int, int>>& cells) {
  unsigned word = 0;
  for (const auto& [row, col] : cells) word = (word << 1) | (m.dark[row][col] ? 1u : 0u);
  return word;
}

TEST(QRMatrix, FunctionPatternsAndFormatBitsAreStandard) {
  // One byte count per version: 5, 20, 40 and 70 bytes give sides of 21, 25, 29 and 33.
  for (size_t bytes : {5u, 20u, 40u, 70u}) {
    auto m = generateQRMatrix(std::string(bytes, 'q'));
    ASSERT_TRUE(m.ok());
    const int n = m->size;
    SCOPED_TRACE(n);

    // Finders with their light separators.
    for (auto [top, left] : {std::pair{0, 0}, std::pair{0, n - 7}, std::pair{n - 7, 0}}) {
      // Running from -1 to 7 covers the 7×7 finder plus its one-module light separator. Cells that
      // fall off the matrix, such as column -1, are skipped.
      for (int dr = -1; dr <= 7; ++dr) {
        for (int dc = -1; dc <= 7; ++dc) {
          const int r = top + dr, c = left + dc;
          if (r < 0 || r >= n || c < 0 || c >= n) continue;
          const bool inside = dr >= 0 && dr <= 6 && dc >= 0 && dc <= 6;
          const bool expectDark =
              inside && (dr == 0 || dr == 6 || dc == 0 || dc == 6 || (dr >= 2 && dr <= 4 && dc >= 2 && dc <= 4));
          EXPECT_EQ(m->dark[r][c], expectDark) << r << "," << c;
          EXPECT_TRUE(m->function[r][c]);
        }
      }
    }
    // Timing patterns.
    for (int i = 8; i <= n - 9; ++i) {
      EXPECT_EQ(m->dark[6][i], i % 2 == 0) << i;
      EXPECT_EQ(m->dark[i][6], i % 2 == 0) << i;
    }
    // Alignment pattern (versions 2 to 4).
    if (n > 21) {
      // In versions 2 to 4 the single alignment pattern is centred at (n-7, n-7), for example (18,
      // 18) when n is 25.
      const int c = n - 7;
      for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc)
          EXPECT_EQ(m->dark[c + dr][c + dc], dr == -2 || dr == 2 || dc == -2 || dc == 2 || (dr == 0 && dc == 0));
    }
    // Dark module.
    EXPECT_TRUE(m->dark[n - 8][8]);

    // Both copies of the format word, most significant bit first.
    const unsigned first = readBits(*m, {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                         {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}});
    std::vector<std::pair<int, int>> secondCells;
    // The second copy runs seven cells up column 8 from the bottom, then eight along row 8 to the
    // right edge, fifteen bits in all.
    for (int r = n - 1; r >= n - 7; --r) secondCells.push_back({r, 8});
    for (int c = n - 8; c <= n - 1; ++c) secondCells.push_back({8, c});
    // The test expects the same format word for all four sizes.
    EXPECT_EQ(first, 0x77C4u);
    EXPECT_EQ(readBits(*m, secondCells), 0x77C4u);

    // The data area is everything else: the count of data modules per version.
    int dataModules = 0;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) dataModules += m->function[r][c] ? 0 : 1;
    // The version comes back from the side, for example (25 - 17) / 4 = 2.
    const int version = (n - 17) / 4;
    const int totalCodewords[] = {0, 26, 44, 70, 100};
    // Versions 2 to 4 leave 7 remainder modules. Version 2, for example, has 44·8 + 7 = 359 data
    // modules.
    const int remainderBits = version == 1 ? 0 : 7;
    EXPECT_EQ(dataModules, totalCodewords[version] * 8 + remainderBits);
  }
}

}  // namespace
}  // namespace qintara
