// The Windows command line as this program splits it (command_line.h): what a
// teacher types into a shortcut, slips included, reaches the options as meant.
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace qintara::platform {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ShortcutLinesReachTheOptionsAsMeant) {
  struct Case {
    std::string line;
    Args args;
  };
  const Case cases[] = {
      // A folder typed with its trailing backslash, more options after it.
      {R"("C:\Qintara\qintara.exe" -data "D:\课堂 数据\" -no-browser -port 9000)",
       {R"(C:\Qintara\qintara.exe)", "-data", R"(D:\课堂 数据\)", "-no-browser", "-port", "9000"}},
      {R"("C:\Qintara\qintara.exe" -data "D:\课堂 数据\")", {R"(C:\Qintara\qintara.exe)", "-data", R"(D:\课堂 数据\)"}},
      {R"(qintara.exe -data="D:\课堂 数据\" -no-browser)", {"qintara.exe", R"(-data=D:\课堂 数据\)", "-no-browser"}},
      {R"(qintara.exe -data "D:\" -no-browser)", {"qintara.exe", "-data", R"(D:\)", "-no-browser"}},
      // Written the way the usual rule wants it, the same folder.
      {R"(qintara.exe -data "D:\课堂 数据\\" -no-browser)", {"qintara.exe", "-data", R"(D:\课堂 数据\)", "-no-browser"}},
      // Backslashes away from quotes stay as typed: folders and network paths.
      {R"(qintara.exe -data D:\erp_data\ -port 8080)", {"qintara.exe", "-data", R"(D:\erp_data\)", "-port", "8080"}},
      {R"(qintara.exe -data \\server\share\erp)", {"qintara.exe", "-data", R"(\\server\share\erp)"}},
      // Blanks: runs of spaces and tabs, quoted parts inside an argument, empty ones.
      {"qintara.exe \t -no-browser   -port\t8081  ", {"qintara.exe", "-no-browser", "-port", "8081"}},
      {R"(qintara.exe -data D:\"课堂 数据"\一班)", {"qintara.exe", "-data", R"(D:\课堂 数据\一班)"}},
      {R"(qintara.exe -data "" -no-browser)", {"qintara.exe", "-data", "", "-no-browser"}},
      // An unclosed quote runs to the end of the line.
      {R"(qintara.exe -data "D:\课堂 数据)", {"qintara.exe", "-data", R"(D:\课堂 数据)"}},
      // The program name: its quotes only, backslashes kept.
      {R"("C:\Program Files\Qintara\qintara.exe")", {R"(C:\Program Files\Qintara\qintara.exe)"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace qintara::platform
