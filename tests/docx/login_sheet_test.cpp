/*
 * Tests the Word login sheet built by buildLoginDocxBytes and saved by saveLoginDocxToDesktop.
 * Each test writes the document to disk and reads it back through testing::inspectZip, which
 * returns a JSON report of zip entries, page set-up and per-paragraph formatting. Tests that need
 * that report are skipped when python3 is absent. expectedSheet builds the full paragraph list a
 * sheet should hold for a given class line and address lines, and expectSheet checks a report
 * against it field by field. Further tests cover the file name cleaned from the class name, the
 * fallback to the data directory and loopback, and returned write errors.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "docx/login_sheet.h"
#include "docx/desktop_env.h"
#include "docx/zip_inspect.h"
#include "support/live_server.h"

namespace qintara {
namespace {

using testing::DesktopEnv;
using testing::TempDir;

// One expected paragraph. Size is in half-points, so 40 means 20 pt. The colour is hex without
// '#'. center says whether the paragraph is centred.
struct Para {
  std::string text;
  int halfPoints;
  bool bold;
  std::string color;
  bool center;
};

// Builds four fixed opening paragraphs, one paragraph per address line, then a fixed tail of
// eight. With three addresses that gives 4 + 3 + 8 = 15 paragraphs.
std::vector<Para> expectedSheet(const std::string& classLine, const std::vector<std::string>& addressLines) {
  std::vector<Para> paras{
      {"局域网Qintara教学仿真软件 · 学生登录指引", 40, true, "0F172A", true},
      {classLine, 20, false, "64748B", true},
      {"", 20, false, "", false},
      {"一、学生端局域网登录地址（点击或复制到浏览器地址栏打开）", 26, true, "1E293B", false},
  };
  // Address lines are 16 pt, bold and blue.
  for (const auto& line : addressLines) paras.push_back({line, 32, true, "1D4ED8", false});
  const std::vector<Para> tail{
      {"", 20, false, "", false},
      {"二、学生登录操作步骤", 26, true, "1E293B", false},
      {"1. 在机房电脑打开浏览器（推荐使用 Chrome、Edge 或 360 浏览器【极速模式】，请勿使用 IE 兼容模式）。", 22, false,
       "1E293B", false},
      {"2. 在浏览器最上方地址栏完整输入上面的【主接入地址】并回车（注意不要输入到百度搜索框中）。", 22, false, "1E293B",
       false},
      {"3. 进入注册大厅后，填写本人姓名、企业名称，并牢记自己设置的【4 位数字重登口令】。", 22, false, "1E293B", false},
      {"4. 若上课中途遇到电脑重启、掉线或更换座位，点击【换电脑重登】，在名单中选择本公司和自己的席位，输入 4 "
       "位口令即可无缝恢复全部经营数据（也可凭“公司名 + 姓名 + 4 位口令”恢复）。",
       22, false, "1E293B", false},
      {"", 20, false, "", false},
      {"温馨提示：请确保学生机与教师机处于同一教室局域网内；若主接入地址无法打开，请尝试备用地址或举手联系老师。", 20,
       false, "64748B", false},
  };
  // The tail goes after the address lines so the list follows document order.
  paras.insert(paras.end(), tail.begin(), tail.end());
  return paras;
}

void expectSheet(const Json& report, const std::vector<Para>& expected) {
  EXPECT_TRUE(report["bad"].is_null());
  std::vector<std::string> names;
  for (const auto& e : report["entries"]) {
    names.push_back(e["name"]);
    // Method 8 is deflate, so every zip entry must be compressed.
    EXPECT_EQ(e["method"], 8);
  }
  // The archive must hold exactly these four parts, in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                             "word/document.xml"}));
  // This is an A4 portrait page in twips, 11906 by 16838, with one-inch margins of 1440 twips
  // each.
  EXPECT_EQ(report["page"], Json::parse(R"({"w":"11906","h":"16838"})"));
  EXPECT_EQ(report["margins"], Json::parse(R"({"top":"1440","right":"1440","bottom":"1440","left":"1440"})"));
  // The section properties must be the last child of the document body.
  EXPECT_TRUE(report["lastChildIsSectPr"].get<bool>());

  const auto& paras = report["paragraphs"];
  ASSERT_EQ(paras.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& got = paras[i];
    const auto& want = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got["text"], want.text);
    EXPECT_EQ(got["center"], want.center);
    // Every paragraph, blank or not, carries the same spacing.
    EXPECT_EQ(got["spacing"], Json::parse(R"({"before":"80","after":"100","line":"320","lineRule":"auto"})"));
    if (want.text.empty()) {
      EXPECT_EQ(got["runs"], 0);  // a blank line has no run
      continue;
    }
    EXPECT_EQ(got["runs"], 1);
    // sz is in half-points, so an expected 32 means 16 pt.
    EXPECT_EQ(got["sz"], want.halfPoints);
    EXPECT_EQ(got["bold"], want.bold);
    EXPECT_EQ(got["color"], want.color);
    EXPECT_EQ(got["font"], "Microsoft YaHei");
  }
}

// tm_mon counts from zero, so 2 is March. The time is 2025-03-07 09:05:30, and the class line
// shows it only to the minute.
std::tm sheetTime() {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 30;
  return t;
}

TEST(LoginSheet, DocumentListsEveryAddressAndShowsEscapedTextCorrectly) {
  if (!testing::pythonPresent()) GTEST_SKIP() << "python3 not installed";
  TempDir dir;
  struct Case {
    std::string className;
    std::string groupMode;
    std::vector<std::string> urls;
    std::string modeText;
    std::vector<std::string> addressLines;
  };
  // The cases cover three addresses, HTML-special characters in a class name, and each group mode.
  // The empty mode string is expected to produce the same text as solo.
  const std::vector<Case> cases{
      {"会计1班", "mixed", {"http://192.168.1.10:8080", "http://10.0.0.3:8080", "http://172.16.0.9:8080"},
       "混合模式（一人公司 / 1~3人小组公司皆可）",
       {"主接入地址：http://192.168.1.10:8080", "备用地址 1：http://10.0.0.3:8080", "备用地址 2：http://172.16.0.9:8080"}},
      {"R&D <甲> \"班\" 'x'", "trio", {"http://192.168.1.10:8081"},
       "小组协作模式（1~3人弹性组队，队友凭邀请码随时加入）", {"主接入地址：http://192.168.1.10:8081"}},
      {"单人班", "solo", {"http://192.168.1.10:8082"}, "单人全权模式（一人公司）",
       {"主接入地址：http://192.168.1.10:8082"}},
      {"无模式", "", {"http://192.168.1.10:8082"}, "单人全权模式（一人公司）", {"主接入地址：http://192.168.1.10:8082"}},
  };
  int n = 0;
  // Each case is written to its own sheetN.docx in the shared temporary folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    auto bytes = buildLoginDocxBytes("局域网Qintara教学仿真软件 · 学生登录指引", c.className, enumOf<GroupMode>(c.groupMode), c.urls,
                                     sheetTime());
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto path = dir.path() / ("sheet" + std::to_string(n++) + ".docx");
    std::ofstream(path, std::ios::binary) << *bytes;
    auto report = testing::inspectZip(path);
    ASSERT_TRUE(report.ok()) << report.error();
    // The fields are joined by three spaces, a full-width bar and three spaces. Special characters
    // in the class name must read back unescaped.
    const std::string classLine =
        "实训班级：" + c.className + "   ｜   课堂模式：" + c.modeText + "   ｜   日期：2025-03-07 09:05";
    expectSheet(*report, expectedSheet(classLine, c.addressLines));
  }
}

TEST(LoginSheet, SavedOnTheDesktopUnderTheCleanedClassName) {
  if (!testing::pythonPresent()) GTEST_SKIP() << "python3 not installed";
  DesktopEnv env(/*withDesktop=*/true);
  Game game;
  // The file name drops the edge spaces, the slash and the colon, giving 2024秋会计班. The paragraph
  // keeps the name exactly as typed.
  game.className = " 2024/秋:会计班 ";
  game.groupMode = GroupMode::kMixed;
  env.ctx.studentUrls = {"http://192.168.3.4:8080", "http://10.1.1.1:8080"};

  auto path = saveLoginDocxToDesktop(game, env.ctx);
  ASSERT_TRUE(path.ok()) << path.error();
  const auto expected = env.desktop() / testing::utf8Path("ERP学生登录指引_2024秋会计班.docx");
  EXPECT_EQ(testing::utf8Path(*path), expected);
  auto report = testing::inspectZip(expected);
  ASSERT_TRUE(report.ok()) << report.error();
  // The date line comes from the server clock (local time of ManualClock is UTC).
  EXPECT_EQ((*report)["paragraphs"][1]["text"],
            "实训班级： 2024/秋:会计班    ｜   课堂模式：混合模式（一人公司 / 1~3人小组公司皆可）   ｜   日期：2023-11-14 22:13");
  // Four paragraphs come before the address lines, so indexes 4 and 5 are the main and first spare
  // addresses.
  EXPECT_EQ((*report)["paragraphs"][4]["text"], "主接入地址：http://192.168.3.4:8080");
  EXPECT_EQ((*report)["paragraphs"][5]["text"], "备用地址 1：http://10.1.1.1:8080");

  // Written again, the file is replaced and no temporary file stays behind.
  game.groupMode = GroupMode::kTrio;
  ASSERT_TRUE(saveLoginDocxToDesktop(game, env.ctx).ok());
  for (const auto& entry : std::filesystem::directory_iterator(env.desktop()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST(LoginSheet, WithoutDesktopOrAddressesUsesTheDataDirectoryAndLoopback) {
  if (!testing::pythonPresent()) GTEST_SKIP() << "python3 not installed";
  DesktopEnv env(/*withDesktop=*/false);
  Game game;
  // A name made only of removed characters cleans to nothing, so the file name falls back to 实训班.
  game.className = "/:*?";
  auto path = saveLoginDocxToDesktop(game, env.ctx);
  ASSERT_TRUE(path.ok()) << path.error();
  const auto expected = std::filesystem::absolute(env.ctx.dataDir) / testing::utf8Path("ERP学生登录指引_实训班.docx");
  EXPECT_EQ(testing::utf8Path(*path), expected);
  auto report = testing::inspectZip(expected);
  ASSERT_TRUE(report.ok()) << report.error();
  // With no studentUrls, the only address is loopback on ctx.port.
  EXPECT_EQ((*report)["paragraphs"][4]["text"], "主接入地址：http://127.0.0.1:8086");
  // With only one address, index 5 is the blank paragraph that follows the address list.
  EXPECT_EQ((*report)["paragraphs"][5]["text"], "");
}

TEST(LoginSheet, WriteFailureIsReturned) {
  DesktopEnv env(/*withDesktop=*/false);
  // Neither the data directory nor its parent exists, and there is no Desktop. This test never
  // reads a document back, so it does not need python3.
  env.ctx.dataDir = env.root() / "missing" / "data";
  Game game;
  game.className = "会计班";
  auto path = saveLoginDocxToDesktop(game, env.ctx);
  EXPECT_FALSE(path.ok());
  // The failure must carry a non-empty message.
  EXPECT_FALSE(path.error().empty());
}

}  // namespace
}  // namespace qintara
