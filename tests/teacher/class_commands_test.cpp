// Class management commands on real class and slot files.
#include "platform/pin_hash.h"
#include "rules/presets.h"
#include "teacher_fixture.h"

namespace qintara {
namespace {

namespace fs = std::filesystem;

// A name made only of whitespace and quotes counts as empty. The long name is trimmed and cut to
// its first 20 characters, which drops the final 期.
TEST_F(TeacherTest, CreateClassSavesOldAndNewAndSwitchesToIt) {
  EXPECT_EQ(run({{"cmd", "create_class"}, {"className", " \t\"\" "}}).msg, "请输入班级名称");
  addCompany("甲");
  Outcome out = run({{"cmd", "create_class"}, {"className", "  高二(3)班 市场营销方向实训课程第二学期 "}, {"preset", "classic"}});
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.msg, "已创建并切换到新班级：高二(3)班 市场营销方向实训课程第二学");
  EXPECT_EQ(game().className, "高二(3)班 市场营销方向实训课程第二学");
  EXPECT_EQ(game().rules.presetName, "classic");
  // The new id is "cls_" plus eight more characters, twelve in all.
  ASSERT_EQ(game().classId.size(), 12u);
  EXPECT_EQ(game().classId.substr(0, 4), "cls_");
  EXPECT_TRUE(game().companies.empty());
  EXPECT_TRUE(fs::exists(classFilePath(ctx, game().classId)));
  // c1's class file, written before the switch, still holds the company added under it.
  auto old = loadClass(ctx, "c1");
  ASSERT_TRUE(old.has_value()) << "the previous class was saved before switching";
  EXPECT_EQ(old->companies.size(), 1u);
}

TEST_F(TeacherTest, SwitchClassLoadsAnotherAndRefusesAMissingOne) {
  addCompany("甲");
  ASSERT_TRUE(run({{"cmd", "create_class"}, {"className", "二班"}}).ok);
  const std::string second = game().classId;

  // A missing id leaves the second class current; switching back to c1 loads its file with its one
  // company and replies with its name.
  Outcome missing = run({{"cmd", "switch_class"}, {"classId", "nothing_here"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.msg, "未找到该班级存档");
  EXPECT_EQ(game().classId, second);

  Outcome back = run({{"cmd", "switch_class"}, {"classId", "c1"}});
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.msg, "已切换到班级：一班");
  EXPECT_EQ(game().classId, "c1");
  EXPECT_EQ(game().companies.size(), 1u);
}

// A snapshot is put on the company, then the current class is reloaded from its file, and the
// company comes back without it.
TEST_F(TeacherTest, SwitchingToTheCurrentClassReloadsItWithoutSnapshots) {
  Company& c = addCompany("甲");
  c.snapshots = c.snapshots.with(1, CompanyRecord{});
  ASSERT_TRUE(run({{"cmd", "switch_class"}, {"classId", "c1"}}).ok);
  ASSERT_EQ(game().companies.size(), 1u);
  EXPECT_TRUE(game().companies[0].snapshots.empty());
}

TEST_F(TeacherTest, DeleteClassRemovesFilesButNeverTheCurrentClass) {
  // Saving a slot first creates c1's slots file, so the test can check that it survives the
  // refusals.
  ASSERT_TRUE(run({{"cmd", "save_slot"}, {"text", "a"}}).ok);
  // "c.1" and "c 1!" are refused as the current class too, so each id is mapped to a file before
  // the comparison and all three land on c1's file.
  for (const char* sameFile : {"c1", "c.1", "c 1!"}) {
    Outcome out = run({{"cmd", "delete_class"}, {"classId", sameFile}});
    EXPECT_FALSE(out.ok) << sameFile;
    EXPECT_EQ(out.msg, "不能删除当前正在使用的班级");
  }
  EXPECT_TRUE(fs::exists(slotsFilePath(ctx, "c1")));

  ASSERT_TRUE(run({{"cmd", "create_class"}, {"className", "二班"}}).ok);
  Outcome out = run({{"cmd", "delete_class"}, {"classId", "c1"}});
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.msg, "已删除班级存档");
  EXPECT_FALSE(fs::exists(classFilePath(ctx, "c1")));
  EXPECT_FALSE(fs::exists(slotsFilePath(ctx, "c1")));
  // Deleting an id that has no file still reports success, and the new current class file stays.
  EXPECT_TRUE(run({{"cmd", "delete_class"}, {"classId", "never_existed"}}).ok);
  EXPECT_TRUE(fs::exists(classFilePath(ctx, game().classId)));
}

TEST_F(TeacherTest, DeleteClassActsOnTheFileTheListEntryCameFrom) {
  // default.json is a class of its own; "高一三班" was written under another
  // file name (its id maps to "default"), and a copy made by hand keeps c1's id.
  auto writeClass = [&](const std::string& file, const std::string& classId, const std::string& name) {
    // Each class file gets its own id and name under the simple preset, whatever its file name is.
    Game g = newGame(classId, name, "simple");
    std::ofstream(ctx.dataDir / "classes" / file) << toIndentedJSONText(Json(g));
  };
  writeClass("default.json", "default", "默认实训班");
  writeClass("gao1-3.json", "高一三班", "高一三班");
  ASSERT_TRUE(run({{"cmd", "create_class"}, {"className", "二班"}}).ok);
  std::ofstream(slotsFilePath(ctx, "default")) << "[]";

  // The entry is matched by the id stored in the file, so gao1-3.json is removed, while
  // default.json and the slots file of default, the name that id maps to, remain.
  ASSERT_TRUE(run({{"cmd", "delete_class"}, {"classId", "高一三班"}}).ok);
  EXPECT_FALSE(fs::exists(ctx.dataDir / "classes" / "gao1-3.json"));
  EXPECT_TRUE(fs::exists(ctx.dataDir / "classes" / "default.json"));
  EXPECT_TRUE(fs::exists(slotsFilePath(ctx, "default"))) << "another class's slots were removed";
  // An id no class file stores removes nothing, whatever file it maps to.
  ASSERT_TRUE(run({{"cmd", "delete_class"}, {"classId", "默认"}}).ok);
  EXPECT_TRUE(fs::exists(ctx.dataDir / "classes" / "default.json"));
}

TEST_F(TeacherTest, ResetKeepsClassRosterEventsAndGroupModeOnly) {
  // The setup touches what a reset keeps (preset, group mode, a two-name roster, one custom event)
  // and what it drops (a rule edit, a company, year 3 and a news line).
  ASSERT_TRUE(run({{"cmd", "switch_preset"}, {"preset", "classic"}}).ok);
  ASSERT_TRUE(run({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}}).ok);
  ASSERT_TRUE(run({{"cmd", "import_roster"}, {"csvText", "1,张三\n2,李四"}}).ok);
  ASSERT_TRUE(run({{"cmd", "save_custom_event"}, {"event", {{"name", "自定义"}, {"kind", "r1_price"}, {"delta", 1}}}}).ok);
  game().rules.initCash = 999;
  addCompany("甲");
  game().year = 3;
  game().news.push_back("x");

  Outcome out = run({{"cmd", "reset"}});
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.msg, "已彻底重置本班新局");
  const Game& g = game();
  EXPECT_EQ(g.classId, "c1");
  EXPECT_EQ(g.className, "一班");
  EXPECT_EQ(g.groupMode, GroupMode::kMixed);
  EXPECT_EQ(g.roster.size(), 2u);
  // The built-in events plus the one saved above.
  EXPECT_EQ(g.customEvents.size(), builtinEvents().size() + 1);
  EXPECT_EQ(g.rules.presetName, "classic");
  EXPECT_EQ(g.rules.initCash, classicRules().initCash) << "rule edits start afresh";
  EXPECT_TRUE(g.companies.empty());
  EXPECT_EQ(g.year, 0);
  EXPECT_TRUE(g.news.empty());
}

TEST_F(TeacherTest, SwitchPresetOnlyBeforeTheGameStarts) {
  // Only the exact lowercase "classic" picks the classic rules; "Classic", an empty name and
  // "simple" each succeed and leave the simple preset in place.
  Outcome classic = run({{"cmd", "switch_preset"}, {"preset", "classic"}});
  ASSERT_TRUE(classic.ok);
  EXPECT_EQ(classic.msg, "已切换规则预设：" + classicRules().presetLabel);
  EXPECT_EQ(game().rules.presetName, "classic");
  for (const char* other : {"Classic", "", "simple"}) {
    ASSERT_TRUE(run({{"cmd", "switch_preset"}, {"preset", other}}).ok);
    EXPECT_EQ(game().rules.presetName, "simple") << other;
  }
  game().year = 1;
  Outcome late = run({{"cmd", "switch_preset"}, {"preset", "classic"}});
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.msg, "开局后无法切换规则预设，请先新建班级或重置新局");
}

// Each case gives periods, initial cash, R1 and R2 prices and opening manual lines, then what
// comes back. Periods of 3 and 0 both become 1 while 2 and 4 stay; initial cash under 20 becomes
// 20; prices under 1 become 1; lines above 12 become 12, and 0 stays 0.
TEST_F(TeacherTest, UpdateRulesCorrectsTheFourFloorsAndTheOpeningLines) {
  struct Case {
    int32_t periods, initCash, r1, r2, lines;
    int32_t wantPeriods, wantCash, wantR1, wantR2, wantLines;
  } cases[] = {
      {3, 5, 0, -4, INT32_MAX, 1, 20, 1, 1, 12},
      {4, 20, 1, 1, 12, 4, 20, 1, 1, 12},
      {2, 100, 7, 9, 13, 2, 100, 7, 9, 12},
      {0, INT32_MIN, INT32_MIN, 0, 0, 1, 20, 1, 1, 0},
  };
  game().year = 2;  // allowed after the start too
  for (const auto& c : cases) {
    Rules r = classicRules();
    r.periodsPerYear = c.periods;
    r.initCash = c.initCash;
    r.rawPrice[Material::kR1] = c.r1;
    r.rawPrice[Material::kR2] = c.r2;
    r.initManualLines = c.lines;
    r.presetLabel = "自定义";
    // The label and the seed pass through unchanged.
    r.randomSeed = 42;
    Outcome out = run({{"cmd", "update_rules"}, {"rules", r}});
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.msg, "课堂规则参数已更新");
    EXPECT_EQ(game().rules.periodsPerYear, c.wantPeriods);
    EXPECT_EQ(game().rules.initCash, c.wantCash);
    EXPECT_EQ(game().rules.rawPrice[Material::kR1], c.wantR1);
    EXPECT_EQ(game().rules.rawPrice[Material::kR2], c.wantR2);
    EXPECT_EQ(game().rules.initManualLines, c.wantLines);
    EXPECT_EQ(game().rules.presetLabel, "自定义");
    EXPECT_EQ(game().rules.randomSeed, 42);
  }
  const Rules before = game().rules;
  const int64_t version = game().version;
  // With no rules field, update_rules changes no rule but still reports success and raises the
  // version by one.
  Outcome none = run({{"cmd", "update_rules"}});
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.msg, "操作成功");
  EXPECT_EQ(game().version, version + 1);
  EXPECT_EQ(Json(game().rules), Json(before));
}

TEST_F(TeacherTest, SetGroupModeAcceptsOnlyTheThreeModes) {
  // Only a known mode is applied; an empty, capitalized or unknown name still succeeds with the
  // generic reply and leaves trio in place.
  Outcome trio = run({{"cmd", "set_group_mode"}, {"groupMode", "trio"}});
  EXPECT_EQ(trio.msg, "组队模式已更新");
  for (const char* other : {"", "Solo", "duo"}) {
    Outcome out = run({{"cmd", "set_group_mode"}, {"groupMode", other}});
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.msg, "操作成功");
    EXPECT_EQ(game().groupMode, GroupMode::kTrio);
  }
}

TEST_F(TeacherTest, SaveSlotNamesAndLoadSlotRestoresKeepingTheClass) {
  clock->setUnixNanos(int64_t{1'699'952'700} * 1'000'000'000);  // 09:05 UTC, the test clock's local time
  // A blank name gets a default made of a label and the clock's hour and minute, 0905 here.
  Outcome unnamed = run({{"cmd", "save_slot"}, {"text", "  "}});
  ASSERT_TRUE(unnamed.ok);
  EXPECT_EQ(unnamed.msg, "已保存命名存档：筹备期_0905");

  addCompany("甲");
  game().year = 2;
  game().half = 1;
  // Angle brackets are removed when the slot is saved, so it is listed as 第二年开局.
  ASSERT_TRUE(run({{"cmd", "save_slot"}, {"text", "第二年<开局>"}}).ok);
  EXPECT_EQ(listSlotSummaries(ctx, "c1").back().name, "第二年开局");

  game().companies.clear();
  game().year = 5;
  const int64_t version = game().version;
  EXPECT_EQ(run({{"cmd", "load_slot"}, {"text", "第二年<开局>"}}).msg, "读取存档失败") << "the name is not cleaned";
  // Loading restores the year and companies but keeps class id c1; the version moves forward and
  // the class file is rewritten.
  Outcome loaded = run({{"cmd", "load_slot"}, {"text", "第二年开局"}});
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.msg, "已恢复存档：第二年开局");
  EXPECT_EQ(game().year, 2);
  EXPECT_EQ(game().companies.size(), 1u);
  EXPECT_EQ(game().classId, "c1");
  EXPECT_GT(game().version, version);
  EXPECT_EQ(gameOnDisk().year, 2) << "the restored game is written to the class file";
}

}  // namespace
}  // namespace qintara
