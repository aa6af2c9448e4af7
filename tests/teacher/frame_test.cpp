// The command record and the frame: decoding, exact dispatch, and the common
// success ending that marks the game and saves it at once.
#include "teacher_fixture.h"

namespace qintara {
namespace {

// Missing keys decode to zero values and absent optionals. Integer fields must be JSON integers
// within int32 range, so a string, a fraction or 2147483648 is refused. A wrong-typed cmd or
// force, a badly typed nested rule, and a body that is neither an object nor null are refused too.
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

// Names are matched exactly, so case, a trailing space and the empty name all get the unknown
// reply. That reply brings no version bump, no pending save and no class file.
TEST_F(TeacherTest, UnknownOrMiscasedCommandChangesNothing) {
  const int64_t version = game().version;
  for (const char* name : {"RESET", "", "reset ", "nope"}) {
    Outcome out = run({{"cmd", name}});
    EXPECT_FALSE(out.ok) << name;
    EXPECT_EQ(out.msg, "未知管理命令") << name;
  }
  EXPECT_EQ(game().version, version);
  EXPECT_FALSE(UnsharedState::savePending(ctx.state));
  EXPECT_FALSE(std::filesystem::exists(classFilePath(ctx, "c1")));
}

// One success bumps the version by exactly one and flags a broadcast. It writes the file at once,
// so no save stays pending and the disk copy already holds the new version and group mode.
TEST_F(TeacherTest, SuccessMarksChangedAndSavesAtOnce) {
  const int64_t version = game().version;
  Outcome out = run({{"cmd", "set_group_mode"}, {"groupMode", "trio"}});
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(game().version, version + 1);
  EXPECT_TRUE(UnsharedState::broadcastPending(ctx.state));
  EXPECT_FALSE(UnsharedState::savePending(ctx.state)) << "saved at once";
  Game disk = gameOnDisk();
  EXPECT_EQ(disk.version, version + 1);
  EXPECT_EQ(disk.groupMode, GroupMode::kTrio);
}

// With year set to 1, switch_preset is refused, and the refusal leaves version, broadcast flag and
// disk all untouched.
TEST_F(TeacherTest, RefusalNeitherMarksNorSaves) {
  game().year = 1;
  const int64_t version = game().version;
  Outcome out = run({{"cmd", "switch_preset"}, {"preset", "classic"}});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(game().version, version);
  EXPECT_FALSE(UnsharedState::broadcastPending(ctx.state));
  EXPECT_FALSE(std::filesystem::exists(classFilePath(ctx, "c1")));
}

// Waits at the registration desk of every kind: an address, a name, a seat
// and founding.
void countTillWaiting(RegistrationLimits& limits) {
  // The same address and name are used every round, so the counts pile up on one key for each kind
  // until waits reports something.
  for (int i = 0; i < 120; ++i) {
    limits.countWrongPin(1, "CEO", "192.0.2.9", 0);
    limits.countWrongCode("192.0.2.9", "某", 0);
    limits.countFounding("192.0.2.9", 0);
  }
}

// Any non-empty result from waits(1) counts as at least one wait still in force.
bool anyWait(const RegistrationLimits& limits) { return !limits.waits(1).empty(); }

// Each command that replaces the loaded game must clear the counts: reset, switching class either
// way, loading a slot, and creating a class. The loop refills the counts before every command, so
// each one is tested on its own.
TEST_F(TeacherTest, ANewGameCarriesNoRegistrationWaitOver) {
  ASSERT_TRUE(run({{"cmd", "save_slot"}, {"text", "存档"}}).ok);
  ASSERT_TRUE(run({{"cmd", "create_class"}, {"className", "二班"}}).ok);
  const std::string second = game().classId;
  const Json replacing[] = {
      {{"cmd", "reset"}},
      {{"cmd", "switch_class"}, {"classId", "c1"}},
      {{"cmd", "load_slot"}, {"text", "存档"}},
      {{"cmd", "create_class"}, {"className", "三班"}},
      {{"cmd", "switch_class"}, {"classId", second}},
  };
  for (const Json& command : replacing) {
    countTillWaiting(ctx.registrationLimits);
    ASSERT_TRUE(anyWait(ctx.registrationLimits));
    ASSERT_TRUE(run(command).ok) << command;
    EXPECT_FALSE(anyWait(ctx.registrationLimits)) << command;
  }
  // Commands that keep the game keep the counts.
  countTillWaiting(ctx.registrationLimits);
  ASSERT_TRUE(run({{"cmd", "pause"}}).ok);
  EXPECT_TRUE(anyWait(ctx.registrationLimits));
}

}  // namespace
}  // namespace qintara
