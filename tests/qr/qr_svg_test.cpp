/*
 * Checks the SVG form of a QR code. The first test fixes the exact document head for a version 2
 * address and rebuilds the path: one unit square per dark module, shifted by a two-module quiet
 * zone. Text too long for any version must give a fixed blank square. When rsvg-convert and
 * zbarimg are installed, each rendered code is rasterised and scanned, and must decode back to the
 * text it came from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "qr/qr_matrix.h"
#include "qr/qr_svg.h"
#include "support/live_server.h"
#include "base/text.h"

namespace qintara {
namespace {

using testing::TempDir;

// The expected output for text that does not fit: a white 100×100 square with no path.
constexpr const char* kFallback =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
    "<rect width=\"100\" height=\"100\" fill=\"#fff\"/></svg>";

bool decodeToolsPresent() {
  // The shell's command -v exits with 0 only when both tools are found.
  return std::system("command -v zbarimg >/dev/null 2>&1 && command -v rsvg-convert >/dev/null 2>&1") == 0;
}

// Rasterises the SVG on white and reads it back with zbar; nothing when no
// code was found.
std::optional<std::string> decodeSVG(const std::string& svg, const TempDir& dir) {
  const auto svgPath = dir.path() / "code.svg";
  const auto pngPath = dir.path() / "code.png";
  const auto outPath = dir.path() / "decoded.txt";
  std::ofstream(svgPath, std::ios::binary) << svg;
  // The code is rendered 320 pixels wide on a white background, so the quiet zone reads as light.
  const std::string render = "rsvg-convert -w 320 -b white -o '" + pngPath.string() + "' '" + svgPath.string() + "'";
  if (std::system(render.c_str()) != 0) return std::nullopt;
  const std::string scan =
      "zbarimg --raw -q '" + pngPath.string() + "' > '" + outPath.string() + "' 2>/dev/null";
  // zbarimg exits non-zero when it finds no code, and that case gives nullopt.
  if (std::system(scan.c_str()) != 0) return std::nullopt;
  std::string text = testing::readFileText(outPath);
  // zbarimg ends its output with a newline, which is not part of the decoded text.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(QRSVG, DocumentShapeForAStudentAddress) {
  // A version 2 code is 25 modules wide; 2 modules of quiet zone on each side make the viewBox 29.
  const std::string url = "http://192.168.100.200:8080";  // 27 bytes: version 2
  const std::string svg = renderQRSVG(url);
  const std::string head =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 29 29\" shape-rendering=\"crispEdges\">"
      "<rect width=\"29\" height=\"29\" fill=\"#ffffff\"/><path fill=\"#0f172a\" d=\"";
  ASSERT_EQ(svg.substr(0, head.size()), head);
  // The last nine characters close the d attribute, the path and the svg element.
  EXPECT_EQ(svg.substr(svg.size() - 9), "\"/></svg>");
  EXPECT_EQ(svg.find('\n'), std::string::npos);
  EXPECT_EQ(svg.find("<?xml"), std::string::npos);

  // One square per dark module, in row order, shifted by the quiet zone.
  auto m = generateQRMatrix(url);
  ASSERT_TRUE(m.ok());
  std::string path;
  for (int r = 0; r < m->size; ++r)
    for (int c = 0; c < m->size; ++c)
      if (m->dark[r][c]) path += strf("M%d,%dh1v1h-1z", c + 2, r + 2);
  EXPECT_EQ(svg.substr(head.size(), svg.size() - head.size() - 9), path);
  // The top-left finder's first row is dark, so the path has to open with squares at (2,2) and
  // (3,2).
  EXPECT_EQ(path.substr(0, 24), "M2,2h1v1h-1zM3,2h1v1h-1z");
}

TEST(QRSVG, TooLongTextGivesTheBlankSquare) {
  // 78 bytes is the largest text that fits, so 79 is the first length that falls back.
  EXPECT_EQ(renderQRSVG(std::string(79, 'x')), kFallback);
  EXPECT_NE(renderQRSVG(std::string(78, 'x')), kFallback);
}

TEST(QRSVG, ScannerReadsBackEveryVersion) {
  // Without the tools the test is skipped rather than failed.
  if (!decodeToolsPresent()) GTEST_SKIP() << "zbarimg or rsvg-convert not installed (packages zbar-tools, librsvg2-bin)";
  TempDir dir;
  const std::vector<std::string> texts{
      "A",
      std::string(17, '7'),
      "http://10.0.0.5:8081/x",
      "http://192.168.100.200:8080",
      "http://172.16.254.254:8090/?join=" + std::string(20, 'k'),
      std::string(78, 'z'),
      "局域网二维码：http://10.1.1.1:8080",
  };
  for (const auto& text : texts) {
    // Every text reuses the same three files in dir, each overwritten in turn.
    EXPECT_EQ(decodeSVG(renderQRSVG(text), dir), text) << text;
  }
}

}  // namespace
}  // namespace qintara
