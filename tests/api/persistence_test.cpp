// The class survives the process: Ctrl+C saves it, the next start loads it.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/live_server.h"

namespace qintara::testing {
namespace {
namespace fs = std::filesystem;

// The inner scope ends the first server before default.json is read, so the second start below
// finds the file the first one wrote.
TEST(Persistence, InterruptSavesTheClassAndTheNextStartLoadsIt) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  {
    // The first start must create the classes and slots folders under the data folder by itself,
    // as the next two checks require.
    LiveServer server(LiveServer::Config{{"-preset", "classic"}, {}, data});
    EXPECT_TRUE(fs::is_directory(data / "classes"));
    EXPECT_TRUE(fs::is_directory(data / "slots"));
    // The interrupt stands in for Ctrl+C, and the save must happen on that path with exit status
    // 0.
    EXPECT_EQ(server.interrupt(), 0);
    EXPECT_NE(server.output().find("正在保存课堂存档并安全退出..."), std::string::npos);
  }
  // Read only after the first server is gone, so this is the file the interrupt saved.
  std::ifstream in(data / "classes" / "default.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto saved = parseJSON(text);
  ASSERT_TRUE(saved) << text;
  EXPECT_EQ((*saved)["rules"]["presetName"], "classic");
  // No default.json.tmp may remain beside the saved file once the interrupt has returned.
  EXPECT_FALSE(fs::exists(data / "classes" / "default.json.tmp"));

  // The active class wins over -preset on the next start.
  LiveServer again(LiveServer::Config{{"-preset", "simple"}, {}, data});
  // This start passed -preset simple, yet the file below still names classic, so the stored class
  // was loaded instead of being rebuilt from the flag.
  EXPECT_EQ(again.interrupt(), 0);
  std::ifstream log(data / "server.log");
  std::string logText((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(logText.find("已恢复班级存档 [默认实训班]：筹备期，共 0 家企业"), std::string::npos) << logText;
  std::ifstream in2(data / "classes" / "default.json");
  std::string text2((std::istreambuf_iterator<char>(in2)), {});
  // The parse result is used without a check, because the same kind of file parsed in the first
  // half.
  EXPECT_EQ((*parseJSON(text2))["rules"]["presetName"], "classic");
}

TEST(Persistence, AClassFileThatCannotBeReadIsNamedInTheBannerAndKeptAside) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data / "classes");
  std::ofstream(data / "classes" / "default.json") << "{ broken";
  LiveServer server(LiveServer::Config{{}, {}, data});
  std::vector<fs::path> aside;
  // rfind with position 0 is a starts-with test on the file name, so only files moved aside under
  // the default.json.broken- prefix are counted.
  for (const auto& e : fs::directory_iterator(data / "classes"))
    if (e.path().filename().string().rfind("default.json.broken-", 0) == 0) aside.push_back(e.path());
  // Exactly one file may be moved aside, and the broken default.json must not reappear under a
  // second name.
  ASSERT_EQ(aside.size(), 1u);
  const std::string notice = "班级存档 default.json 无法读取，原文件已另存为 " + aside[0].string();
  // The notice follows the banner's last line.
  for (int i = 0; i < 50 && server.output().find(notice) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // This is checked after the loop above, which polls up to 50 times at 20 ms each, about one
  // second, for the notice that follows the banner.
  EXPECT_NE(server.output().find(notice), std::string::npos) << server.output();
}

}  // namespace
}  // namespace qintara::testing
