/*
 * Tests the student launcher page that buildLauncherHTML produces and saveLauncherHTMLToDesktop
 * writes. The helpers cut the single script block out of the page and read back the JSON address
 * list it declares, so each test can compare that list with the addresses passed in. The tests
 * cover button order, escaping of hostile titles and addresses, where the file lands (Desktop,
 * else the data directory, else an error), and that a failed rename leaves no .tmp file. The
 * saving tests depend on DesktopEnv pointing HOME at a temporary folder for their lifetime.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/desktop_env.h"
#include "docx/launcher.h"
#include "docx/zip_inspect.h"
#include "support/live_server.h"
#include "base/json.h"

namespace qintara {
namespace {

using testing::DesktopEnv;

// Counts occurrences that may overlap, because each search resumes one character past the last
// hit; "aaa" holds "aa" twice.
size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

// Takes the text between the first "<script>" and the first "</script>". The 8 is the length of
// "<script>". It returns empty when either tag is missing.
std::string scriptOf(const std::string& html) {
  const auto start = html.find("<script>");
  const auto end = html.find("</script>");
  if (start == std::string::npos || end == std::string::npos) return "";
  return html.substr(start + 8, end - start - 8);
}

// The text of the address list in the script, and the list read back as JSON.
std::string scriptUrlsText(const std::string& html) {
  const std::string script = scriptOf(html);
  // The 9 is the length of "var urls=". The slice ends where ";var statusLine" begins. If that
  // marker is absent, substr simply takes the rest of the script.
  const auto start = script.find("var urls=");
  if (start == std::string::npos) return "";
  return script.substr(start + 9, script.find(";var statusLine") - start - 9);
}
// A list that does not parse gives a null Json, which then fails any comparison with the expected
// array.
Json scriptUrls(const std::string& html) {
  auto parsed = parseFirstJSONValue(scriptUrlsText(html));
  return parsed ? *parsed : Json();
}

TEST(Launcher, ButtonsAndProbesFollowTheAddressListInOrder) {
  // The first address becomes the main button (主接入地址). Later ones become spares, numbered from 1
  // (备用地址 1, 2).
  const std::vector<std::string> urls{"http://192.168.1.10:8080", "http://10.0.0.3:8080", "http://172.16.0.9:8080"};
  const std::string html = buildLauncherHTML("局域网Qintara教学仿真软件 · 学生端入口", urls);

  const size_t main = html.find(
      "<p><a class=\"btn\" href=\"http://192.168.1.10:8080\">主接入地址：http://192.168.1.10:8080</a></p>");
  const size_t spare1 =
      html.find("<p><a class=\"btn\" href=\"http://10.0.0.3:8080\">备用地址 1：http://10.0.0.3:8080</a></p>");
  const size_t spare2 =
      html.find("<p><a class=\"btn\" href=\"http://172.16.0.9:8080\">备用地址 2：http://172.16.0.9:8080</a></p>");
  ASSERT_NE(main, std::string::npos);
  ASSERT_NE(spare1, std::string::npos);
  ASSERT_NE(spare2, std::string::npos);
  // Comparing the found positions proves the buttons appear in the same order as the list.
  EXPECT_LT(main, spare1);
  EXPECT_LT(spare1, spare2);
  // The probe list inside the script must equal the input array, element for element and in order.
  EXPECT_EQ(scriptUrls(html), Json(urls));

  // rfind starting at position 0 checks that the page begins with the doctype.
  EXPECT_EQ(html.rfind("<!DOCTYPE html><html lang=\"zh-CN\">", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"UTF-8\">"), std::string::npos);
  EXPECT_NE(html.find("<title>局域网Qintara教学仿真软件 · 学生端入口</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>局域网Qintara教学仿真软件 · 学生端入口</h1>"), std::string::npos);
  EXPECT_NE(html.find("<p id=\"status\">正在自动连接教师机，请稍候...</p>"), std::string::npos);
  EXPECT_NE(html.find("检测到旧版 IE 内核！请右键本文件选择【Chrome / Edge / 360极速模式】打开，或手动复制下方网址。"),
            std::string::npos);
  EXPECT_NE(html.find("/api/qr.svg?t="), std::string::npos);
  // Self-contained: nothing is loaded from elsewhere before the probes.
  EXPECT_EQ(html.find("src=\""), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
}

TEST(Launcher, NoAddressOrTitleCanBreakOutOfItsContext) {
  // Each address tries a different break-out. The first closes the JS string and array. The second
  // closes the script element. The third packs a backslash, newline, U+2028, quote, ampersand and
  // angle brackets.
  const std::vector<std::string> urls{"http://a\"];alert(1);//", "http://b</script><script>alert(2)</script>",
                                      "http://c\\\n\u2028'&<>"};
  const std::string html = buildLauncherHTML("标题</title><script>x()</script>", urls);
  // Exactly one script pair and one title pair means no injected tag survived as markup.
  EXPECT_EQ(countOf(html, "<script>"), 1u);
  EXPECT_EQ(countOf(html, "</script>"), 1u);
  EXPECT_EQ(countOf(html, "</title>"), 1u);
  // Inside the script literal, <, >, & and newlines must appear only as escapes, never raw.
  EXPECT_EQ(scriptUrlsText(html).find_first_of("<>&\n"), std::string::npos);
  // Each literal still holds its address exactly.
  EXPECT_EQ(scriptUrls(html), Json(urls));
  // Inside the href attribute, the double quote must come out as &quot;.
  EXPECT_NE(html.find("href=\"http://a&quot;];alert(1);//\""), std::string::npos);
  EXPECT_NE(html.find("<title>标题&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;</title>"), std::string::npos);
}

TEST(Launcher, SavedOnTheDesktopOrInTheDataDirectory) {
  {
    // HOME now points into the temporary folder, so the Desktop the code finds is the one created
    // here.
    DesktopEnv env(/*withDesktop=*/true);
    env.ctx.studentUrls = {"http://192.168.3.4:8080"};
    auto path = saveLauncherHTMLToDesktop(env.ctx);
    ASSERT_TRUE(path.ok()) << path.error();
    const auto expected = env.desktop() / testing::utf8Path("双击进入Qintara实训.html");
    EXPECT_EQ(testing::utf8Path(*path), expected);
    // The saved file must be byte-identical to the page built directly with the fixed title.
    EXPECT_EQ(testing::readWholeFile(expected),
              buildLauncherHTML("局域网Qintara教学仿真软件 · 学生端入口", {"http://192.168.3.4:8080"}));
  }
  {
    DesktopEnv env(/*withDesktop=*/false);
    // With no Desktop and no studentUrls, the file goes under the absolute data directory. The
    // address list falls back to loopback on ctx.port 8086.
    auto path = saveLauncherHTMLToDesktop(env.ctx);
    ASSERT_TRUE(path.ok()) << path.error();
    const auto expected = std::filesystem::absolute(env.ctx.dataDir) / testing::utf8Path("双击进入Qintara实训.html");
    EXPECT_EQ(testing::utf8Path(*path), expected);
    EXPECT_EQ(scriptUrls(testing::readWholeFile(expected)), Json::parse(R"(["http://127.0.0.1:8086"])"));
  }
  {
    DesktopEnv env(/*withDesktop=*/false);
    // With no Desktop and a data directory that does not exist, saving must fail rather than
    // succeed.
    env.ctx.dataDir = env.root() / "missing";
    EXPECT_FALSE(saveLauncherHTMLToDesktop(env.ctx).ok());
  }
}

TEST(Launcher, AFailedWriteLeavesNoTemporaryFile) {
  // A folder where the file should go: the temporary is written, the rename
  // over the folder fails.
  DesktopEnv env(/*withDesktop=*/true);
  std::filesystem::create_directory(env.desktop() / testing::utf8Path("双击进入Qintara实训.html"));
  EXPECT_FALSE(saveLauncherHTMLToDesktop(env.ctx).ok());
  // Any leftover .tmp entry is reported by its path in the failure message.
  for (const auto& entry : std::filesystem::directory_iterator(env.desktop()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
}  // namespace qintara
