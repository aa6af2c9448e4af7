// The command record and the frame: decoding, exact dispatch, and the common
// success ending that marks the game and saves it at once.
#include "teacher_fixture.h"

namespace qintara {
namespace {

TEST(TeacherCommandDecode, ZeroValuesForMissingKeysAndRefusesWrongTypes) {
  auto empty = decodeTeacherCommand(Json::parse(R"({"other":[1,2],"cmd":"pause"})"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->cmd, "pause");
  EXPECT_EQ(empty->n, 0);
  EXPECT_FALSE(empty->rules.has_value());
  EXPECT_FALSE(empty->event.has_value());

  auto full = decodeTeacherCommand(Json::parse(
      R"({"cmd":"x","n":-2147483648,"compId":2147483647,"force":true,"rules":{"initCash":77},"event":null})"));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->n, INT32_MIN);
  EXPECT_EQ(full->compId, INT32_MAX);
  EXPECT_TRUE(full->force);
  ASSERT_TRUE(full->rules.has_value());
  EXPECT_EQ(full->rules->initCash, 77);
  EXPECT_FALSE(full->event.has_value());

  EXPECT_TRUE(decodeTeacherCommand(Json()).ok()) << "a null body is an empty command";
  for (const char* bad : {R"({"n":"5"})", R"({"n":1.5})", R"({"n":2147483648})", R"({"cmd":7})",
                          R"({"force":1})", R"({"rules":{"initCash":"x"}})", R"([1])", R"("reset")"}) {
    EXPECT_FALSE(decodeTeacherCommand(Json::parse(bad)).ok()) << bad;
  }
}

TEST_F(TeacherTest, UnknownOrMiscasedCommandChangesNothing) {
  const int64_t version = game().version;
  for (const char* name : {"RESET", "", "reset ", "nope"}) {
    Outcome out = run({{"cmd", name}});
    EXPECT_FALSE(out.ok) << name;
    EXPECT_EQ(out.msg, "未知管理命令") << name;
  }
  EXPECT_EQ(game().version, version);
  EXPECT_FALSE(ctx.state.savePending);
  EXPECT_FALSE(std::filesystem::exists(classFilePath(ctx, "c1")));
}

TEST_F(TeacherTest, SuccessMarksChangedAndSavesAtOnce) {
  const int64_t version = game().version;
  Outcome out = run({{"cmd", "set_group_mode"}, {"groupMode", "trio"}});
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(game().version, version + 1);
  EXPECT_TRUE(ctx.state.broadcastPending);
  EXPECT_FALSE(ctx.state.savePending) << "saved at once";
  Game disk = gameOnDisk();
  EXPECT_EQ(disk.version, version + 1);
  EXPECT_EQ(disk.groupMode, GroupMode::kTrio);
}

TEST_F(TeacherTest, RefusalNeitherMarksNorSaves) {
  game().year = 1;
  const int64_t version = game().version;
  Outcome out = run({{"cmd", "switch_preset"}, {"preset", "classic"}});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(game().version, version);
  EXPECT_FALSE(ctx.state.broadcastPending);
  EXPECT_FALSE(std::filesystem::exists(classFilePath(ctx, "c1")));
}

}  // namespace
}  // namespace qintara
