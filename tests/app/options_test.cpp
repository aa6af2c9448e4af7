#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace qintara {
namespace {

TEST(Options, DataFolderLosesOneTrailingQuoteFromAShortcutLine) {
  // Windows reads "D:\erp data\" as D:\erp data" : the backslash quotes the
  // closing quote. No folder name ends in a quote.
  struct Case {
    std::vector<std::string> args;
    std::string dataDir;
  };
  const Case cases[] = {
      {{"-data", "D:\\erp data\""}, "D:\\erp data"},
      {{"-data=D:\\课堂 数据\""}, "D:\\课堂 数据"},
      {{"-data", "D:\\erp_data"}, "D:\\erp_data"},
      {{"-data", "D:\\a\"\""}, "D:\\a\""},
      {{"-data", "\""}, ""},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = parseOptions(c.args);
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::run) << c.args.back();
    EXPECT_EQ(parsed.options.dataDir, c.dataDir) << c.args.back();
  }
}

}  // namespace
}  // namespace qintara
