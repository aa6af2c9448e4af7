/*
 * Builds one archive from four sample entries and checks it two ways: through Python's zipfile
 * (and unzip when installed), and by walking the end record, central directory and local headers
 * byte by byte. The samples cover an empty file, a name inside a directory, binary data using
 * every byte value and a 200 KB repetitive text that Deflate must shrink. Both tests use the same
 * fixed timestamp.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "docx/zip_writer.h"
#include "docx/zip_inspect.h"
#include "support/live_server.h"

namespace qintara {
namespace {

using testing::TempDir;

// tm_year counts from 1900 and tm_mon from 0, which is why the reader reports month 9 for tm_mon
// 8.
std::tm entryTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 8;  // September
  t.tm_mday = 1;
  t.tm_hour = 8;
  t.tm_min = 30;
  t.tm_sec = 14;
  return t;
}

// Folds the four bytes from the highest address down, so bytes 01 02 03 04 read as 0x04030201.
uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}
uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::vector<ZipEntry> sampleEntries() {
  std::string binary;
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) binary += static_cast<char>((b * 7 + round) & 0xFF);
  std::string repetitive;
  while (repetitive.size() < 200000) repetitive += "<w:p>学生登录 0123456789</w:p>";
  return {{"[Content_Types].xml", "<Types/>"}, {"empty.txt", ""}, {"dir/binary.bin", binary},
          {"word/body.txt", repetitive}};
}

TEST(ZipWriter, IndependentReadersAcceptTheArchive) {
  if (!testing::pythonPresent()) GTEST_SKIP() << "python3 not installed";
  const auto entries = sampleEntries();
  auto archive = buildZipArchive(entries, entryTime());
  ASSERT_TRUE(archive.ok()) << archive.error();
  TempDir dir;
  const auto path = dir.path() / "sample.zip";
  std::ofstream(path, std::ios::binary) << *archive;

  auto report = testing::inspectZip(path);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_TRUE((*report)["bad"].is_null());  // every CRC matches
  ASSERT_EQ((*report)["entries"].size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& got = (*report)["entries"][i];
    EXPECT_EQ(got["name"], entries[i].name);
    EXPECT_EQ(got["method"], 8) << entries[i].name;  // Deflate
    EXPECT_EQ(got["hex"], testing::hexOf(entries[i].data)) << entries[i].name;
    EXPECT_EQ(got["time"], Json::parse("[2024, 9, 1, 8, 30, 14]")) << entries[i].name;
  }

  // unzip is an optional second reader; when it is absent the test still passes on zipfile alone.
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    const std::string cmd = "unzip -tq '" + path.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
}

TEST(ZipWriter, CentralDirectoryPointsAtTheLocalHeaders) {
  const auto entries = sampleEntries();
  auto archive = buildZipArchive(entries, entryTime());
  ASSERT_TRUE(archive.ok());
  const std::string& z = *archive;
  ASSERT_GE(z.size(), 22u);
  // The end record is taken as the last 22 bytes, which holds only while the writer adds no
  // archive comment.
  const size_t eocd = z.size() - 22;
  ASSERT_EQ(le32(z, eocd), 0x06054b50u);
  EXPECT_EQ(le16(z, eocd + 8), entries.size());
  EXPECT_EQ(le16(z, eocd + 10), entries.size());
  size_t central = le32(z, eocd + 16);
  // Directory offset plus directory size must land exactly on the end record, leaving nothing
  // between them.
  EXPECT_EQ(central + le32(z, eocd + 12), eocd);

  size_t expectedLocal = 0;
  for (const auto& entry : entries) {
    ASSERT_EQ(le32(z, central), 0x02014b50u);
    const uint32_t compressed = le32(z, central + 20);
    const uint16_t nameLength = le16(z, central + 28);
    const uint32_t local = le32(z, central + 42);
    EXPECT_EQ(z.substr(central + 46, nameLength), entry.name);
    EXPECT_EQ(le32(z, central + 24), entry.data.size());
    // Entries follow each other with nothing in between.
    EXPECT_EQ(local, expectedLocal);
    ASSERT_EQ(le32(z, local), 0x04034b50u);
    EXPECT_EQ(z.substr(local + 30, nameLength), entry.name);
    EXPECT_EQ(le32(z, local + 14), le32(z, central + 16));  // same CRC in both headers
    // The next local header follows this one's 30 fixed bytes, its name and its compressed data,
    // so any extra field or data descriptor would break the chain.
    expectedLocal = local + 30 + nameLength + compressed;
    // Central records are 46 fixed bytes plus the name, with no extra field or comment expected.
    central += 46 + nameLength;
  }
  // After the last entry the running offset must equal the start of the central directory.
  EXPECT_EQ(expectedLocal, le32(z, eocd + 16));
  // The repetitive entry really is compressed.
  EXPECT_LT(z.size(), 60000u);
}

}  // namespace
}  // namespace qintara
