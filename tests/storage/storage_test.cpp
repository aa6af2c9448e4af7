// Class files, save slots and the start-up class, on real files in a
// temporary data directory.
#include "storage/storage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/new_game.h"
#include "platform/pin_hash.h"
#include "platform/platform.h"
#include "rules/presets.h"
#include "types/logger.h"
#include "support/live_server.h"
#include "types/records_json.h"

namespace qintara {
namespace {
namespace fs = std::filesystem;

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.clock = std::make_unique<ManualClock>();
    ctx.random = std::make_unique<platform::SystemRandom>();
    initStorage(ctx, dir.path() / "data");
    ctx.state.setGame(newGame("c1", "一班", "simple"));
  }
  void TearDown() override { setLogFile(nullptr); }

  void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  testing::TempDir dir;
  ServerContext ctx;
};

TEST(SanitizeFileID, KeepsOnlySafeCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"cls_1a2b", "cls_1a2b"},
      {"三年 2.班-A", "2-A"},
      {"中文", "default"},
      {"", "default"},
      {"../../etc/passwd", "etcpasswd"},
      {std::string(40, 'x'), std::string(32, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeFileID(c.in), c.out) << c.in;
}

TEST_F(StorageTest, SaveWritesClassFileAndActiveClassAndClearsFlag) {
  ctx.state.savePending = true;
  ctx.state.game().schemaVer = 0;
  save(ctx);
  EXPECT_FALSE(ctx.state.savePending);
  EXPECT_EQ(testing::readFileText(ctx.dataDir / "active_class.txt"), "c1");
  std::string text = testing::readFileText(ctx.dataDir / "classes" / "c1.json");
  EXPECT_EQ(text.rfind("{\n \"schemaVer\": 2,\n \"classId\": \"c1\"", 0), 0u) << text.substr(0, 80);
  EXPECT_FALSE(fs::exists(ctx.dataDir / "classes" / "c1.json.tmp"));
  auto loaded = loadClass(ctx, "c1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->className, "一班");
  EXPECT_EQ(loaded->version, 1);
}

TEST_F(StorageTest, FailedWriteKeepsTheFlagSaysWhyAndLeavesNoTemporary) {
  // A folder in the place of the class file makes the rename fail.
  fs::create_directories(ctx.dataDir / "classes" / "c1.json" / "inside");
  ctx.state.savePending = true;
  Status saved = save(ctx);
  EXPECT_FALSE(saved.ok());
  EXPECT_TRUE(ctx.state.savePending);
  const std::string bar = saveErrorText(ctx);
  EXPECT_EQ(bar.rfind("存档写入失败：", 0), 0u) << bar;
  EXPECT_NE(bar.find(ctx.dataDir.string()), std::string::npos) << bar;
  for (const auto& e : fs::directory_iterator(ctx.dataDir / "classes"))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  // The next successful save clears the failure.
  fs::remove_all(ctx.dataDir / "classes" / "c1.json");
  EXPECT_TRUE(save(ctx).ok());
  EXPECT_FALSE(ctx.state.savePending);
  EXPECT_EQ(saveErrorText(ctx), "");
}

TEST_F(StorageTest, NormalizeRepairsOldFiles) {
  Company c = newCompany(1, CompanyMode::kTrio, "甲", "", simpleRules());
  Json company = c;
  company.erase("markets");
  company["members"] = nullptr;
  company["bids"] = nullptr;
  company["marketDevDone"] = nullptr;
  company["members"] = Json{{"CEO", {{"role", "CEO"}, {"name", "张三"}, {"pin", "1234"}}}};
  Company emptyMarkets = newCompany(2, CompanyMode::kSolo, "乙", "", simpleRules());
  Json company2 = emptyMarkets;
  company2["markets"] = Json::object();
  Json game = ctx.state.game();
  game["schemaVer"] = 1;
  game.erase("customEvents");
  game["companies"] = Json::array({company, company2});
  game["roster"] = Json::array({{{"studentId", "01"}, {"name", "李四"}, {"pin", "0007"}}});
  writeText(ctx.dataDir / "classes" / "old.json", toJSONText(game));

  auto loaded = loadClass(ctx, "old");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->schemaVer, 2);
  EXPECT_EQ(loaded->customEvents.size(), 5u);
  const Company& a = loaded->companies[0];
  EXPECT_EQ(a.markets, (std::map<std::string, bool>{{"local", true}}));
  EXPECT_TRUE(a.bids.empty());
  EXPECT_TRUE(loaded->companies[1].markets.empty());
  const std::string& pin = a.members.at("CEO").pin;
  EXPECT_NE(pin.size(), 4u);
  EXPECT_TRUE(verifyPin("1234", pin));
  EXPECT_TRUE(verifyPin("0007", loaded->roster[0].pin));
  // In-memory fields never reach a file.
  Json written = *loaded;
  EXPECT_FALSE(written["companies"][0].contains("snapshots"));
  EXPECT_FALSE(written["companies"][0].contains("lastOp"));
  EXPECT_FALSE(written.contains("timerPausedRem"));
  EXPECT_FALSE(written["companies"][1].contains("inviteCode"));
}

TEST_F(StorageTest, ActiveClassFileWithLineBreakSelectsTheClass) {
  save(ctx);
  writeText(ctx.dataDir / "active_class.txt", "c1\r\n");
  StartupClass startup = loadActiveClass(ctx, "simple");
  EXPECT_EQ(startup.game.classId, "c1");
  EXPECT_EQ(startup.notice, "");
}

TEST_F(StorageTest, BrokenDefaultClassIsSetAsideNotOverwritten) {
  writeText(ctx.dataDir / "classes" / "default.json", "{ broken");
  StartupClass startup = loadActiveClass(ctx, "classic");
  EXPECT_EQ(startup.game.classId, "default");
  EXPECT_EQ(startup.game.rules.presetName, "classic");
  EXPECT_FALSE(fs::exists(ctx.dataDir / "classes" / "default.json"));
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(ctx.dataDir / "classes"))
    if (e.path().filename().string().rfind("default.json.broken-", 0) == 0) aside.push_back(e.path().string());
  ASSERT_EQ(aside.size(), 1u);
  // The teacher is told which file could not be read and where it went.
  EXPECT_NE(startup.notice.find("default.json"), std::string::npos) << startup.notice;
  EXPECT_NE(startup.notice.find(aside[0]), std::string::npos) << startup.notice;
}

TEST_F(StorageTest, ListClassesUsesStoredIdsAndSkipsBrokenFiles) {
  save(ctx);
  Game other = newGame("stored_id", "二班", "classic");
  other.companies.push_back(newCompany(1, CompanyMode::kSolo, "甲", "", other.rules));
  writeText(ctx.dataDir / "classes" / "file_name.json", toJSONText(Json(other)));
  writeText(ctx.dataDir / "classes" / "broken.json", "[1,2");
  writeText(ctx.dataDir / "classes" / "c1.json.tmp", "{}");
  auto list = listClasses(ctx, classMetaOf(ctx.state.game()));
  ASSERT_EQ(list.size(), 2u);
  std::map<std::string, ClassMeta> byId;
  for (auto& m : list) byId[m.id] = m;
  EXPECT_EQ(byId["stored_id"].name, "二班");
  EXPECT_EQ(byId["stored_id"].summary, "筹备期 · 1家企业");
  EXPECT_EQ(byId["c1"].updatedAt.size(), 16u);
  // A changed file is read again.
  other.className = "三班";
  writeText(ctx.dataDir / "classes" / "file_name.json", toJSONText(Json(other)) + "  ");
  std::map<std::string, ClassMeta> reread;
  for (auto& m : listClasses(ctx, classMetaOf(ctx.state.game()))) reread[m.id] = m;
  ASSERT_EQ(reread.count("stored_id"), 1u);
  EXPECT_EQ(reread["stored_id"].name, "三班");
}

// Slots are written as text spliced from the file read and the new slot's
// game: the file stays exactly what the whole-list writer makes of it.
TEST_F(StorageTest, SlotsReplaceInPlaceAndReadBack) {
  Game& game = ctx.state.game();
  game.companies.push_back(newCompany(game.nextId++, CompanyMode::kSolo, "甲\"]}公司", "", game.rules));
  auto saveSlot = [this](const std::string& name) { ASSERT_TRUE(writeSlot(ctx, prepareSlot(ctx, name)).ok()); };
  saveSlot("A");
  game.year = 2;
  saveSlot("B");
  const std::string gameB = toIndentedJSONText(game);
  game.year = 3;
  game.companies[0].cash = 7;
  saveSlot("A");
  auto summaries = listSlotSummaries(ctx, game.classId);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].name, "A");
  EXPECT_EQ(summaries[0].summary, "第3年 · 共1家企业");
  EXPECT_EQ(summaries[1].name, "B");
  EXPECT_TRUE(summaries[0].gameState.classId.empty());

  const std::string file = testing::readFileText(slotsFilePath(ctx, "c1"));
  auto whole = decodeRecordText<std::vector<SaveSlot>>(file);
  ASSERT_TRUE(whole.ok());
  EXPECT_TRUE(toIndentedJSONText(*whole) == file);

  auto restoredA = readSlotGame(ctx, "c1", "A");
  ASSERT_TRUE(restoredA.has_value());
  EXPECT_EQ(restoredA->year, 3);
  EXPECT_EQ(restoredA->companies.at(0).cash, 7);
  auto restoredB = readSlotGame(ctx, "c1", "B");
  ASSERT_TRUE(restoredB.has_value());
  EXPECT_EQ(toIndentedJSONText(*restoredB), gameB);
  EXPECT_FALSE(readSlotGame(ctx, "c1", "missing").has_value());
}

// A slots file that cannot be read as slots is kept aside with its bytes,
// not overwritten by the new slot.
TEST_F(StorageTest, BrokenSlotsFileIsKeptAsideAndCountsAsNoSlots) {
  for (const std::string broken : {"not json", "[{\"name\": \"A\", \"gameState\": {\"year\": [1}]", "[1, 2"}) {
    const fs::path file = slotsFilePath(ctx, "c1");
    writeText(file, broken);
    EXPECT_TRUE(listSlotSummaries(ctx, "c1").empty()) << broken;
    EXPECT_FALSE(readSlotGame(ctx, "c1", "A").has_value()) << broken;
    EXPECT_TRUE(writeSlot(ctx, prepareSlot(ctx, "new")).ok()) << broken;
    EXPECT_EQ(listSlotSummaries(ctx, "c1").size(), 1u) << broken;
    std::vector<std::string> asideTexts;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      if (entry.path().filename().string().find(".broken-") != std::string::npos) {
        asideTexts.push_back(testing::readFileText(entry.path()));
        fs::remove(entry.path());
      }
    EXPECT_EQ(asideTexts, std::vector<std::string>{broken});
  }
}

}  // namespace
}  // namespace qintara
