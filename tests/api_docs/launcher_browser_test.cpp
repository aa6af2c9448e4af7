/*
 * Checks the student launcher page built by buildLauncherHTML by loading it as a local file in
 * headless Chromium and searching the DOM that Chromium dumps when it stops. Each test writes the
 * page into a TempDir and runs chromium with either a virtual time budget, so the page's timers
 * run, or a wall-clock timeout when the page should navigate away. The dumped DOM shows whether
 * the probe reached a live server, gave up with its timeout status, or showed the old-browser
 * warning. The fixture skips every test when no chromium command is found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "docx/launcher.h"
#include "support/live_server.h"
#include "base/text.h"

namespace qintara {
namespace {

using testing::LiveServer;
using testing::TempDir;

// The launcher's own title, so finding it in the dumped DOM shows the page never navigated away.
constexpr const char* kTitle = "局域网Qintara教学仿真软件 · 学生端入口";
constexpr const char* kTimers = "--virtual-time-budget=5000";

bool chromiumPresent() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

// Opens the page from a local file in headless Chromium and returns the DOM
// it ends with. `timing` is "--virtual-time-budget=5000" to let timers run
// through 5 s of page time, or "--timeout=10000" for a page that navigates to
// the student page, whose open event stream would hold virtual time still.
std::string openInBrowser(const std::string& html, const std::string& timing, const TempDir& dir) {
  const auto page = dir.path() / "launcher.html";
  const auto dom = dir.path() / "dom.html";
  // Binary mode writes the UTF-8 page bytes unchanged.
  std::ofstream(page, std::ios::binary) << html;
  const std::string cmd = "timeout 90 chromium --headless --no-sandbox --disable-gpu --no-first-run "
                          "--user-data-dir='" + (dir.path() / "profile").string() + "' " + timing +
                          " --dump-dom 'file://" + page.string() + "' > '" + dom.string() + "' 2>/dev/null";
  // Zero only if chromium, under a 90-second timeout, exited cleanly, so a hung browser fails the
  // test.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return testing::readFileText(dom);
}

std::string titleOf(const std::string& html) {
  const auto start = html.find("<title>");
  const auto end = html.find("</title>");
  if (start == std::string::npos || end == std::string::npos) return "";
  // The slice keeps both tags: end - start + 8 reaches past the eight characters of "</title>".
  // With start 0 and end 20 it is 28 characters.
  return html.substr(start, end - start + 8);
}

class LauncherInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!chromiumPresent()) GTEST_SKIP() << "chromium not installed";
  }
  static std::string address(int port) { return strf("http://127.0.0.1:%d", port); }
};

TEST_F(LauncherInBrowser, JumpsToTheFirstAddressThatAnswers) {
  LiveServer server;
  const std::string studentTitle = titleOf(server.get("/").body);
  ASSERT_FALSE(studentTitle.empty());
  TempDir dir;
  // The first address is a port nothing listens on, so the launcher must fall through to the
  // second one, the live server.
  const std::string dom =
      openInBrowser(buildLauncherHTML(kTitle, {address(testing::freePort()), address(server.port())}),
                    "--timeout=10000", dir);
  EXPECT_NE(dom.find(studentTitle), std::string::npos) << dom.substr(0, 400);
  EXPECT_EQ(dom.find("正在自动连接教师机"), std::string::npos);
}

TEST_F(LauncherInBrowser, WithoutAnswerTheStatusChangesAndTheButtonsStay) {
  TempDir dir;
  const std::string dom =
      openInBrowser(buildLauncherHTML(kTitle, {address(testing::freePort()), address(testing::freePort() + 1)}),
                    kTimers, dir);
  EXPECT_NE(dom.find("<p id=\"status\">自动探测超时，请直接点击下方地址进入（或检查是否连入教室局域网）：</p>"),
            std::string::npos)
      << dom;
  EXPECT_NE(dom.find(">主接入地址："), std::string::npos);
  EXPECT_NE(dom.find(">备用地址 1："), std::string::npos);
}

TEST_F(LauncherInBrowser, OldBrowserSeesTheWarningAndNoProbeStarts) {
  LiveServer server;
  std::string html = buildLauncherHTML(kTitle, {address(server.port())});
  // An engine without Server-Sent Events.
  html.replace(html.find("<head>"), 6, "<head><script>window.EventSource=undefined;</script>");
  TempDir dir;
  const std::string dom = openInBrowser(html, kTimers, dir);
  EXPECT_NE(dom.find("<div id=\"warn\" style=\"display: block;\">"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<p id=\"status\">请使用现代浏览器点击或复制下方地址：</p>"), std::string::npos);
  EXPECT_NE(dom.find(kTitle), std::string::npos);  // still the launcher, although the server answers
}

}  // namespace
}  // namespace qintara
