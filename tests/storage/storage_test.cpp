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
  std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
  EXPECT_EQ(readText(ctx.dataDir / "active_class.txt"), "c1");
  std::string text = readText(ctx.dataDir / "classes" / "c1.json");
  EXPECT_EQ(text.rfind("{\n \"schemaVer\": 2,\n \"classId\": \"c1\"", 0), 0u) << text.substr(0, 80);
  EXPECT_FALSE(fs::exists(ctx.dataDir / "classes" / "c1.json.tmp"));
  auto loaded = loadClass(ctx, "c1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->className, "一班");
  EXPECT_EQ(loaded->version, 1);
}

TEST_F(StorageTest, FailedWriteKeepsThePreviousFileAndClearsFlag) {
  save(ctx);
  std::string before = readText(ctx.dataDir / "classes" / "c1.json");
  // A folder in the way of the temporary file makes the write fail.
  fs::create_directories(ctx.dataDir / "classes" / "c1.json.tmp");
  ctx.state.game().className = "改名";
  ctx.state.savePending = true;
  save(ctx);
  EXPECT_FALSE(ctx.state.savePending);
  EXPECT_EQ(readText(ctx.dataDir / "classes" / "c1.json"), before);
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
  Game g = loadActiveClass(ctx, "simple");
  EXPECT_EQ(g.classId, "c1");
}

TEST_F(StorageTest, BrokenDefaultClassIsSetAsideNotOverwritten) {
  writeText(ctx.dataDir / "classes" / "default.json", "{ broken");
  Game g = loadActiveClass(ctx, "classic");
  EXPECT_EQ(g.classId, "default");
  EXPECT_EQ(g.rules.presetName, "classic");
  EXPECT_FALSE(fs::exists(ctx.dataDir / "classes" / "default.json"));
  int aside = 0;
  for (const auto& e : fs::directory_iterator(ctx.dataDir / "classes"))
    if (e.path().filename().string().rfind("default.json.broken-", 0) == 0) ++aside;
  EXPECT_EQ(aside, 1);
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
  for (auto& m : listClasses(ctx, classMetaOf(ctx.state.game()))) {
    if (m.id == "stored_id") {
      EXPECT_EQ(m.name, "三班");
    }
  }
}

TEST_F(StorageTest, SlotsReplaceInPlaceAndLoadKeepsTheClass) {
  saveSlot(ctx, "A");
  ctx.state.game().year = 2;
  saveSlot(ctx, "B");
  ctx.state.game().year = 3;
  saveSlot(ctx, "A");
  auto slots = loadSlots(ctx);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].name, "A");
  EXPECT_EQ(slots[0].gameState.year, 3);
  EXPECT_EQ(slots[0].summary, "第3年 · 共0家企业");
  EXPECT_EQ(slots[1].name, "B");
  auto summaries = listSlotSummaries(ctx, ctx.state.game().classId);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_TRUE(summaries[0].gameState.classId.empty());

  ctx.state.game().version = 40;
  ctx.state.game().className = "改名后";
  EXPECT_TRUE(loadSlot(ctx, "B"));
  EXPECT_EQ(ctx.state.game().year, 2);
  EXPECT_EQ(ctx.state.game().classId, "c1");
  EXPECT_EQ(ctx.state.game().className, "改名后");
  EXPECT_EQ(ctx.state.game().version, 41);
  EXPECT_FALSE(loadSlot(ctx, "missing"));
}

TEST_F(StorageTest, BrokenSlotsFileCountsAsNoSlots) {
  writeText(slotsFilePath(ctx, "c1"), "not json");
  EXPECT_TRUE(loadSlots(ctx).empty());
  saveSlot(ctx, "new");
  EXPECT_EQ(loadSlots(ctx).size(), 1u);
}

}  // namespace
}  // namespace qintara
