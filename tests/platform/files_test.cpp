// Files and folders on the disk through the platform layer, in a temporary
// folder: what each call leaves behind and how a failure says why.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.h"
#include "platform/platform.h"
#include "support/live_server.h"

namespace qintara::platform {
namespace {
namespace fs = std::filesystem;

// Binary mode, so the text compared is the file's bytes exactly.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, ANewFileNeverReplacesOneThatIsThere) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "紧急存档.json";
  ASSERT_TRUE(createFileDurably(file, "first").ok());
  // A second create on the same name must fail and leave the first contents in place.
  const Status second = createFileDurably(file, "second");
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "同名文件已存在");
  EXPECT_EQ(readText(file), "first");
}

TEST(Files, FailuresSayWhyAndKeepTheOperationPathAndErrorNumber) {
  testing::TempDir dir;
  // A plain file named "plain", for the cases that put a folder below it or use it in place of a
  // folder.
  std::ofstream(dir.path() / "plain") << "x";
  struct Case {
    const char* what;
    Status status;
    std::string reason;
    std::string detailStart;  // the operation and the path
    std::string errorNumber;
  };
  // Each status is produced when the array is built, in the order listed. The expected detail is
  // "创建 " plus the target path and a dot, so only that start is compared.
  const Case cases[] = {
      {"a file in a missing folder", replaceFileDurably(dir.path() / "gone" / "c1.json", "{}"), "文件夹不存在",
       "创建 " + (dir.path() / "gone" / "c1.json").string() + ".", "：错误 2（"},
      {"a folder below a file", makeFolders(dir.path() / "plain" / "classes"), "路径中有同名文件占用了文件夹的位置",
       "创建文件夹 " + (dir.path() / "plain").string() + "：", "：错误 20（"},
      {"a file in place of the folder", probeWritable(dir.path() / "plain"), "路径中有同名文件占用了文件夹的位置",
       "创建 " + (dir.path() / "plain" / ".write-probe").string() + ".", "：错误 20（"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.what;
    EXPECT_EQ(c.status.error(), c.reason) << c.what;
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(c.status.detail().rfind(c.detailStart, 0), 0u) << c.what << ": " << c.status.detail();
    // The number is matched with its surrounding "：错误 " and "（", so 2 cannot match 20 or 28.
    EXPECT_NE(c.status.detail().find(c.errorNumber), std::string::npos) << c.what << ": " << c.status.detail();
  }
  EXPECT_TRUE(makeFolders(dir.path() / "a" / "b" / "c").ok());
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
  // Calling makeFolders again on a folder that already exists still succeeds.
  EXPECT_TRUE(makeFolders(dir.path() / "a" / "b" / "c").ok()) << "a folder that is there already";
}

TEST(Paths, AFolderIsTheSameHoweverItIsWritten) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "课堂 数据";
  fs::create_directories(folder / "classes");
  fs::create_directory_symlink(folder, dir.path() / "link");
  EXPECT_TRUE(sameFolder(folder, folder / ""));
  EXPECT_TRUE(sameFolder(folder, folder / "classes" / ".."));
  EXPECT_TRUE(sameFolder(folder, dir.path() / "link"));
  // sameFolder must also compare folders that do not exist yet.
  EXPECT_TRUE(sameFolder(dir.path() / "not yet" / "x", dir.path() / "not yet" / "x" / ""));
  EXPECT_FALSE(sameFolder(folder, folder / "classes"));
  // The same name without the space is a different folder.
  EXPECT_FALSE(sameFolder(folder, dir.path() / "课堂数据"));
  EXPECT_EQ(canonicalFolder(folder / "classes" / ".." / ""), fs::canonical(folder));

  struct Case {
    fs::path typed, meant;
  };
  // Every trailing separator goes ("//" included), but the root "/" is kept and an empty path
  // stays empty.
  const Case cases[] = {{"/srv/课堂 数据/", "/srv/课堂 数据"}, {"/srv/data//", "/srv/data"}, {"data/", "data"},
                        {"/srv/data", "/srv/data"}, {"/", "/"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(withoutTrailingSeparator(c.typed), c.meant) << c.typed;
}

}  // namespace
}  // namespace qintara::platform
