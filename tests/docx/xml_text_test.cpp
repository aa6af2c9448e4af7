/*
 * Checks XML escaping of the five reserved characters and the reduction of a class name to
 * something a Windows file name accepts, with a fixed fallback name when nothing usable remains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/xml_text.h"

namespace qintara {
namespace {

TEST(XmlEscape, ReplacesTheFiveSpecialCharactersOnce) {
  EXPECT_EQ(xmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  // An existing entity is escaped again, so text must pass through xmlEscape exactly once.
  EXPECT_EQ(xmlEscape("&amp;"), "&amp;amp;");
  EXPECT_EQ(xmlEscape("三年级（2）班"), "三年级（2）班");
  EXPECT_EQ(xmlEscape(""), "");
}

TEST(SafeWinFilename, KeepsOnlyWhatAWindowsFileNameAccepts) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases{
      {"三年级二班", "三年级二班"},
      {"  三年级/二班: ", "三年级二班"},
      {"a\\b/c:d*e?f\"g<h>i|j", "abcdefghij"},
      {"/:*?", "实训班"},
      {"", "实训班"},
      {"   ", "实训班"},
      {"\t班\x01级\x1f\n", "班级"},
      {"x / ", "x"},                            // trimmed again once the slash is gone
      {"\xE3\x80\x80会计1班\xE3\x80\x80", "会计1班"},  // ideographic spaces at both ends
      {"会计 1 班", "会计 1 班"},                 // inner spaces stay
      {"A.B (2024)", "A.B (2024)"},
  };
  // Each input is streamed as the failure message, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(safeWinFilename(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace qintara
