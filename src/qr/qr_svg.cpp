/*
 * Turns the text's module matrix into one SVG path, each dark module a 1 × 1 square shifted by the
 * quiet zone, over a white square the size of the matrix plus a quiet zone on each side.
 */
#include "qr/qr_svg.h"

#include "qr/qr_matrix.h"
#include "base/text.h"

namespace qintara {

namespace {
constexpr int kQuietZone = 2;
}  // namespace

std::string renderQRSVG(std::string_view text) {
  const auto matrix = generateQRMatrix(text);
  if (!matrix) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
           "<rect width=\"100\" height=\"100\" fill=\"#fff\"/></svg>";
  }
  // e.g. version 1: 21 + 4 = 25 units per side.
  const int n = matrix->size + 2 * kQuietZone;
  std::string svg = strf(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">"
      "<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/><path fill=\"#0f172a\" d=\"",
      n, n, n, n);
  for (int row = 0; row < matrix->size; ++row) {
    for (int col = 0; col < matrix->size; ++col) {
      if (matrix->dark[static_cast<size_t>(row)][static_cast<size_t>(col)])
        svg += strf("M%d,%dh1v1h-1z", col + kQuietZone, row + kQuietZone);
    }
  }
  svg += "\"/></svg>";
  return svg;
}

}  // namespace qintara
