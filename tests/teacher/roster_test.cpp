// Roster import: line and field rules, header detection, the default PIN.
#include "handlers/teacher/roster.h"

#include "platform/pin_hash.h"
#include "teacher_fixture.h"

namespace qintara {
namespace {

std::vector<std::string> ids(const std::vector<RosterStudent>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.studentId);
  return out;
}

TEST(ParseRoster, LineRules) {
  platform::SystemRandom random;
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V wantIds;
  } cases[] = {
      {"学号,姓名\r\n1,甲\r\n2,乙", V{"1", "2"}},
      {"1,甲\n学号,姓名", V{"1", "学号"}},               // the header only counts on the first line
      {"\n学号,姓名\n1,甲", V{"学号", "1"}},             // a blank first line makes the header a student
      {"学生姓名,x\n1,甲", V{"1"}},                        // "姓名" anywhere in the first field
      {"1,甲\n只有一列\n2，乙\n  \n3,丙", V{"1", "3"}},    // one field, full-width comma, blank line
      {"", V{}},
      {"\r\n\r\n", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(parseRoster(c.text, "1357", random)), c.wantIds) << c.text;
}

TEST(ParseRoster, FieldsAreCleanedCutAndTheRoleUpperCased) {
  platform::SystemRandom random;
  auto rows = parseRoster(
      "\xE3\x80\x80 20240101234567890123 ,  欧阳<娜娜>娜娜娜娜娜 ,第一小组第一小组第一小组第一小组 , cfo ,extra\n"
      "7,乙,,",
      "1357", random);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].studentId, "2024010123456789");
  EXPECT_EQ(rows[0].name, "欧阳娜娜娜娜娜娜");
  EXPECT_EQ(rows[0].groupName, "第一小组第一小组第一小组第一");
  EXPECT_EQ(rows[0].role, "CFO");
  EXPECT_TRUE(verifyPin("1357", rows[0].pin));
  EXPECT_FALSE(isPlainPin(rows[0].pin)) << "held hashed";
  EXPECT_EQ(rows[1].groupName, "");
  EXPECT_EQ(rows[1].role, "");
}

TEST_F(TeacherTest, ImportRosterReplacesTheRosterWithTheDefaultPin) {
  game().roster.resize(5);
  Outcome out = run({{"cmd", "import_roster"}, {"csvText", "学号,姓名,组,角色\n1,甲,A,ceo\n2,乙,A,cmo"}});
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.msg, "已导入 2 名学生名单");
  ASSERT_EQ(game().roster.size(), 2u);
  EXPECT_TRUE(verifyPin("2468", game().roster[1].pin)) << "the server's default PIN setting";
  EXPECT_EQ(run({{"cmd", "import_roster"}}).msg, "已导入 0 名学生名单");
  EXPECT_TRUE(game().roster.empty());
}

}  // namespace
}  // namespace qintara
