#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace qintara {
namespace {

// What a shortcut line gives once split (platform/command_line.h): the folder
// as typed, trailing backslash and all, and the options after it.
TEST(Options, TheFolderAndTheOptionsAfterItCount) {
  struct Case {
    std::vector<std::string> args;
    std::string dataDir;
    int port;
    bool noBrowser;
  };
  const Case cases[] = {
      {{"-data", "D:\\课堂 数据\\", "-no-browser", "-port", "9000"}, "D:\\课堂 数据\\", 9000, true},
      {{"-data=D:\\erp data\\", "-port=8090"}, "D:\\erp data\\", 8090, false},
      {{"-port", "8081", "-data", "D:\\erp_data"}, "D:\\erp_data", 8081, false},
      {{"-no-browser", "-data", ""}, "", 8080, true},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = parseOptions(c.args);
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::run) << c.args.front();
    EXPECT_EQ(parsed.options.dataDir, c.dataDir) << c.args.front();
    EXPECT_EQ(parsed.options.port, c.port) << c.args.front();
    EXPECT_EQ(parsed.options.noBrowser, c.noBrowser) << c.args.front();
  }
}

}  // namespace
}  // namespace qintara
