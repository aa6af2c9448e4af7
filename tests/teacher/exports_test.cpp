// The two desktop documents: the reply with the path, a failure reported with
// its error, and neither marking nor saving the game.
#include <cstdlib>
#include <optional>

#include "teacher_fixture.h"

namespace qintara {
namespace {

namespace fs = std::filesystem;

// Points HOME at a folder of its own with a Desktop in it.
class ExportTest : public TeacherTest {
 protected:
  void SetUp() override {
    TeacherTest::SetUp();
    if (const char* old = std::getenv("HOME")) oldHome = old;
    setenv("HOME", home.path().c_str(), 1);
    fs::create_directories(desktop());
    ctx.port = 8080;
    ctx.studentUrls = {"http://192.168.1.20:8080"};
  }
  void TearDown() override {
    if (oldHome) {
      setenv("HOME", oldHome->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    TeacherTest::TearDown();
  }
  fs::path desktop() const { return home.path() / "Desktop"; }

  testing::TempDir home;
  std::optional<std::string> oldHome;
};

TEST_F(ExportTest, DocumentsAreWrittenWithoutMarkingTheGame) {
  const int64_t version = game().version;
  Outcome docx = run({{"cmd", "export_login_docx"}});
  ASSERT_TRUE(docx.ok) << docx.msg;
  const std::string docxPath = docx.extra["path"];
  EXPECT_EQ(docx.msg, "已生成学生登录 Word 文档到桌面：" + docxPath);
  EXPECT_EQ(fs::path(docxPath).parent_path(), desktop());
  EXPECT_TRUE(fs::exists(docxPath));

  Outcome page = run({{"cmd", "export_launcher_html"}});
  ASSERT_TRUE(page.ok) << page.msg;
  const std::string pagePath = page.extra["path"];
  EXPECT_EQ(page.msg, "已生成双击入口到桌面（可用极域文件分发群发全班）：" + pagePath);
  EXPECT_TRUE(fs::exists(pagePath));

  EXPECT_EQ(game().version, version);
  EXPECT_FALSE(UnsharedState::broadcastPending(ctx.state));
  EXPECT_FALSE(fs::exists(classFilePath(ctx, "c1"))) << "not saved";
}

TEST_F(ExportTest, AFailedWriteIsReportedWithItsError) {
  Outcome first = run({{"cmd", "export_launcher_html"}});
  ASSERT_TRUE(first.ok);
  const fs::path taken = first.extra["path"].get<std::string>();
  fs::remove(taken);
  fs::create_directories(taken / "blocker");  // a folder where the file must go
  Outcome failed = run({{"cmd", "export_launcher_html"}});
  EXPECT_FALSE(failed.ok);
  const std::string prefix = "生成桌面入口失败：";
  EXPECT_EQ(failed.msg.substr(0, prefix.size()), prefix);
  EXPECT_GT(failed.msg.size(), prefix.size()) << "the error text follows";
  EXPECT_FALSE(failed.extra.contains("path"));
}

}  // namespace
}  // namespace qintara
