// Class files, save slots and the start-up class, on real files in a
// temporary data directory.
#include "storage/storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "engine/new_game.h"
#include "platform/pin_hash.h"
#include "platform/platform.h"
#include "rules/presets.h"
#include "base/logger.h"
#include "support/live_server.h"
#include "support/unshared_state.h"
#include "game/records_json.h"

namespace qintara {
namespace {
namespace fs = std::filesystem;

// The save steps that run under the state lock, taken as the server takes it.
Status lockedSave(ServerContext& ctx) {
  // The lock lives until the function returns, so every read of ctx.state during save runs under
  // it.
  StateLock locked(ctx.state);
  return save(ctx);
}
PendingSave lockedPrepareSave(ServerContext& ctx) {
  StateLock locked(ctx.state);
  return prepareSave(ctx);
}
PendingSlot lockedPrepareSlot(ServerContext& ctx, std::string name) {
  StateLock locked(ctx.state);
  return prepareSlot(ctx, std::move(name));
}
// Tests set savePending so that there is something for a successful save to clear and a failed one
// to keep.
void markUnsaved(ServerContext& ctx) {
  StateLock locked(ctx.state);
  ctx.state.savePending = true;
}

class StorageTest : public ::testing::Test {
 protected:
  // A ManualClock is installed so tests can rebuild time-stamped file names from
  // ctx.clock->localTime(). Each test then starts from a fresh simple-mode class "c1" in a data
  // directory of its own.
  void SetUp() override {
    ctx.clock = std::make_unique<ManualClock>();
    ctx.random = std::make_unique<platform::SystemRandom>();
    initStorage(ctx, dir.path() / "data");
    UnsharedState::game(ctx.state) = newGame("c1", "一班", "simple");
  }
  // Resets the log target a test may have pointed at a file inside dir, so later tests do not log
  // there.
  void TearDown() override { setLogFile(nullptr); }

  void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  testing::TempDir dir;
  ServerContext ctx;
};

// Per the cases, non-ASCII characters, spaces, dots and slashes are dropped while ASCII letters,
// digits, '-' and '_' stay. An empty result becomes "default", and the result is cut to 32
// characters.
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
  markUnsaved(ctx);
  // The in-memory schemaVer is set to 0 so the check below shows that save writes version 2
  // whatever the game holds.
  UnsharedState::game(ctx.state).schemaVer = 0;
  lockedSave(ctx);
  EXPECT_FALSE(UnsharedState::savePending(ctx.state));
  EXPECT_EQ(testing::readFileText(ctx.dataDir / "active_class.txt"), "c1");
  std::string text = testing::readFileText(ctx.dataDir / "classes" / "c1.json");
  // rfind at position 0 is a prefix test, so the file must open with schemaVer and then classId at
  // one-space indentation.
  EXPECT_EQ(text.rfind("{\n \"schemaVer\": 2,\n \"classId\": \"c1\"", 0), 0u) << text.substr(0, 80);
  // The class file is written through a .tmp sibling first; after a successful save none is left
  // behind.
  EXPECT_FALSE(fs::exists(ctx.dataDir / "classes" / "c1.json.tmp"));
  auto loaded = loadClass(ctx, "c1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->className, "一班");
  EXPECT_EQ(loaded->version, 1);
}

TEST_F(StorageTest, FailedWriteKeepsTheFlagSaysWhyAndLeavesNoTemporary) {
  // A folder in the place of the class file makes the rename fail.
  fs::create_directories(ctx.dataDir / "classes" / "c1.json" / "inside");
  markUnsaved(ctx);
  // The save fails at the rename, so savePending must stay set for the next save to try again.
  Status saved = lockedSave(ctx);
  EXPECT_FALSE(saved.ok());
  EXPECT_TRUE(UnsharedState::savePending(ctx.state));
  const std::string bar = saveErrorText(ctx);
  EXPECT_EQ(bar.rfind("存档写入失败：", 0), 0u) << bar;
  // The error bar names the data directory so the teacher knows which folder to check.
  EXPECT_NE(bar.find(ctx.dataDir.string()), std::string::npos) << bar;
  for (const auto& e : fs::directory_iterator(ctx.dataDir / "classes"))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  // The next successful save clears the failure.
  fs::remove_all(ctx.dataDir / "classes" / "c1.json");
  // With the blocking folder gone, the same save succeeds, clears the flag and empties the error
  // text.
  EXPECT_TRUE(lockedSave(ctx).ok());
  EXPECT_FALSE(UnsharedState::savePending(ctx.state));
  EXPECT_EQ(saveErrorText(ctx), "");
}

// The file is built by hand in the old shape to exercise loading. It has schemaVer 1 and no
// customEvents. The first company has no markets, null bids and marketDevDone, and a plain
// four-digit PIN; the second has an empty markets object.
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
  Json game = UnsharedState::game(ctx.state);
  game["schemaVer"] = 1;
  game.erase("customEvents");
  game["companies"] = Json::array({company, company2});
  game["roster"] = Json::array({{{"studentId", "01"}, {"name", "李四"}, {"pin", "0007"}}});
  writeText(ctx.dataDir / "classes" / "old.json", toJSONText(game));

  auto loaded = loadClass(ctx, "old");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->schemaVer, 2);
  // Loading fills customEvents back to five entries.
  EXPECT_EQ(loaded->customEvents.size(), 5u);
  const Company& a = loaded->companies[0];
  // A company with no markets key gets only "local". One whose markets object is empty, checked
  // below, stays empty.
  EXPECT_EQ(a.markets, (std::map<std::string, bool>{{"local", true}}));
  EXPECT_TRUE(a.bids.empty());
  EXPECT_TRUE(loaded->companies[1].markets.empty());
  const std::string& pin = a.members.at(Role::kCEO).pin;
  // The plain four-digit PIN is replaced by a stored form of another length that verifyPin still
  // accepts.
  EXPECT_NE(pin.size(), 4u);
  EXPECT_TRUE(verifyPin("1234", pin));
  EXPECT_TRUE(verifyPin("0007", loaded->roster[0].pin));
  // In-memory fields never reach a file.
  Json written = *loaded;
  // These fields are left out when a game is turned back into Json.
  EXPECT_FALSE(written["companies"][0].contains("snapshots"));
  EXPECT_FALSE(written["companies"][0].contains("lastOp"));
  EXPECT_FALSE(written.contains("timerPausedRem"));
  EXPECT_FALSE(written["companies"][1].contains("inviteCode"));
}

TEST_F(StorageTest, ActiveClassFileWithLineBreakSelectsTheClass) {
  lockedSave(ctx);
  // A trailing CR LF after the id is ignored when picking the class.
  writeText(ctx.dataDir / "active_class.txt", "c1\r\n");
  StartupClass startup = loadActiveClass(ctx, "simple");
  EXPECT_EQ(startup.game.classId, "c1");
  EXPECT_EQ(startup.notice, "");
}

// An unreadable default.json gives a fresh default class built from the preset passed in
// ("classic" here). The broken file is renamed aside with a "default.json.broken-" prefix, exactly
// once, not overwritten.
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

// The id comes from the stored classId, not the file name. broken.json and the .tmp file are
// skipped, leaving exactly two entries: c1 and stored_id.
TEST_F(StorageTest, ListClassesUsesStoredIdsAndSkipsBrokenFiles) {
  lockedSave(ctx);
  Game other = newGame("stored_id", "二班", "classic");
  other.companies.push_back(newCompany(1, CompanyMode::kSolo, "甲", "", other.rules));
  writeText(ctx.dataDir / "classes" / "file_name.json", toJSONText(Json(other)));
  writeText(ctx.dataDir / "classes" / "broken.json", "[1,2");
  writeText(ctx.dataDir / "classes" / "c1.json.tmp", "{}");
  auto list = listClasses(ctx, classMetaOf(UnsharedState::game(ctx.state)));
  ASSERT_EQ(list.size(), 2u);
  std::map<std::string, ClassMeta> byId;
  for (auto& m : list) byId[m.id] = m;
  EXPECT_EQ(byId["stored_id"].name, "二班");
  EXPECT_EQ(byId["stored_id"].summary, "筹备期 · 1家企业");
  // updatedAt is a 16-character time string.
  EXPECT_EQ(byId["c1"].updatedAt.size(), 16u);
  // A changed file is read again.
  other.className = "三班";
  // Two trailing spaces change the file's bytes without changing its content, so the new name
  // proves listClasses read it again.
  writeText(ctx.dataDir / "classes" / "file_name.json", toJSONText(Json(other)) + "  ");
  std::map<std::string, ClassMeta> reread;
  for (auto& m : listClasses(ctx, classMetaOf(UnsharedState::game(ctx.state)))) reread[m.id] = m;
  ASSERT_EQ(reread.count("stored_id"), 1u);
  EXPECT_EQ(reread["stored_id"].name, "三班");
}

// Slots are written as text spliced from the file read and the new slot's
// game: the file stays exactly what the whole-list writer makes of it.
TEST_F(StorageTest, SlotsReplaceInPlaceAndReadBack) {
  Game& game = UnsharedState::game(ctx.state);
  // The company name holds a quote and closing brackets so the slot splice must tell JSON inside
  // strings from the file's own structure.
  game.companies.push_back(newCompany(game.nextId++, CompanyMode::kSolo, "甲\"]}公司", "", game.rules));
  // Each slot is prepared under the lock and written without it. An ASSERT inside the lambda
  // returns only from the lambda.
  auto saveSlot = [this](const std::string& name) { ASSERT_TRUE(writeSlot(ctx, lockedPrepareSlot(ctx, name)).ok()); };
  saveSlot("A");
  game.year = 2;
  saveSlot("B");
  const std::string gameB = toIndentedJSONText(game);
  game.year = 3;
  game.companies[0].cash = 7;
  // Saving "A" again replaces it where it stands: still two slots, "A" first, now at year 3.
  saveSlot("A");
  auto summaries = listSlotSummaries(ctx, game.classId);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].name, "A");
  EXPECT_EQ(summaries[0].summary, "第3年 · 共1家企业");
  EXPECT_EQ(summaries[1].name, "B");
  // Summaries carry no game, so gameState is left default.
  EXPECT_TRUE(summaries[0].gameState.classId.empty());

  const std::string file = testing::readFileText(slotsFilePath(ctx, "c1"));
  auto whole = decodeRecordText<std::vector<SaveSlot>>(file);
  ASSERT_TRUE(whole.ok());
  // Decoding the spliced file and writing it back whole must give the same bytes.
  EXPECT_TRUE(toIndentedJSONText(*whole) == file);

  auto restoredA = readSlotGame(ctx, "c1", "A");
  ASSERT_TRUE(restoredA.has_value());
  EXPECT_EQ(restoredA->year, 3);
  EXPECT_EQ(restoredA->companies.at(0).cash, 7);
  auto restoredB = readSlotGame(ctx, "c1", "B");
  ASSERT_TRUE(restoredB.has_value());
  // Rewriting "A" must leave "B" byte-for-byte as it was saved.
  EXPECT_EQ(toIndentedJSONText(*restoredB), gameB);
  EXPECT_FALSE(readSlotGame(ctx, "c1", "missing").has_value());
}

// A slots file that cannot be read as slots is kept aside with its bytes, not
// overwritten by the new slot nor by a file kept aside before in the same
// second; the teacher is told where, and the slot list and a slot that cannot
// be loaded say that the earlier slots are in that file.
TEST_F(StorageTest, BrokenSlotsFileIsKeptAsideAnnouncedAndCountsAsNoSlots) {
  const fs::path file = slotsFilePath(ctx, "c1");
  // The ManualClock does not move, so all three files set aside in this test share this stem.
  const std::string stem = file.string() + ".broken-" + formatTime(ctx.clock->localTime(), "%Y%m%d-%H%M%S");
  const std::string brokenTexts[] = {"not json", "[{\"name\": \"A\", \"gameState\": {\"year\": [1}]", "[1, 2"};
  std::vector<std::string> asides;
  for (const std::string& broken : brokenTexts) {
    writeText(file, broken);
    EXPECT_TRUE(listSlotSummaries(ctx, "c1").empty()) << broken;
    // The first file aside takes the bare stem, and later ones take "-2" and "-3" (asides.size() +
    // 1 when one or two exist).
    const std::string aside = asides.empty() ? stem : stem + "-" + std::to_string(asides.size() + 1);
    asides.push_back(aside);
    EXPECT_EQ(testing::readFileText(aside), broken);
    EXPECT_NE(teacherNotices(ctx).find("存档文件 c1_slots.json 无法读取，原文件已另存为 " + aside +
                                       "，此前保存的存档都在其中。"),
              std::string::npos)
        << teacherNotices(ctx);
    EXPECT_EQ(brokenSlotsNote(ctx, "c1"), "此前保存的存档在已损坏的文件 " + aside + " 中");
    EXPECT_FALSE(readSlotGame(ctx, "c1", "A").has_value()) << broken;
    // After the broken file is set aside, a new slot starts a fresh file with one slot. The next
    // round overwrites that file with broken text again.
    EXPECT_TRUE(writeSlot(ctx, lockedPrepareSlot(ctx, "new")).ok()) << broken;
    EXPECT_EQ(listSlotSummaries(ctx, "c1").size(), 1u) << broken;
  }
  // Every file set aside still holds the bytes it had, so no later one overwrote an earlier one.
  for (size_t i = 0; i < asides.size(); ++i) EXPECT_EQ(testing::readFileText(asides[i]), brokenTexts[i]) << asides[i];
  for (const std::string& aside : asides) fs::remove(aside);
  EXPECT_EQ(brokenSlotsNote(ctx, "c1"), "") << "the note goes with the kept files";
}

TEST_F(StorageTest, EmergencyCopiesOfOneSecondNeverOverwriteEachOther) {
  testing::TempDir temp;
  const char* oldTemp = std::getenv("TMPDIR");
  // TMPDIR is pointed at a temporary directory so the emergency copies land there.
  const std::string restore = oldTemp ? oldTemp : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  // Two programs stopping within one second, both with the default class.
  const PendingSave first = lockedPrepareSave(ctx);
  UnsharedState::game(ctx.state).className = "另一个班";
  // Both saves are prepared before either is written, and each copy holds the class name from its
  // own prepare.
  const PendingSave second = lockedPrepareSave(ctx);
  auto a = writeEmergencyCopy(ctx, first);
  auto b = writeEmergencyCopy(ctx, second);
  // TMPDIR is restored before the ASSERTs, which would return early and leave it changed.
  if (oldTemp) ::setenv("TMPDIR", restore.c_str(), 1); else ::unsetenv("TMPDIR");
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  const std::string stem = "Qintara紧急存档_c1_" + formatTime(ctx.clock->localTime(), "%Y%m%d-%H%M%S");
  EXPECT_EQ(a->filename().string(), stem + ".json");
  // The second copy in the same second gets "-2" instead of replacing the first.
  EXPECT_EQ(b->filename().string(), stem + "-2.json");
  EXPECT_EQ(decodeRecordText<Game>(testing::readFileText(*a))->className, "一班");
  EXPECT_EQ(decodeRecordText<Game>(testing::readFileText(*b))->className, "另一个班");
}

// The teacher's sentence names what failed, and the log keeps the why: the
// operation, the path and the error number and text.
TEST_F(StorageTest, AFailedSaveSaysWhatFailedAndTheLogKeepsWhy) {
  const fs::path log = dir.path() / "test.log";
  setLogFile(std::fopen(log.c_str(), "ab"));
  const fs::path classes = ctx.dataDir / "classes";
  struct Case {
    const char* what;
    std::function<void()> breakFolder;
    std::string reason;  // empty: the save succeeds
    std::string logged;
  };
  // The cases run in order on one context, each breaking the folder again. The first save
  // recreates classes and succeeds. The second meets a plain file named classes (error 20). The
  // third finds no data directory at all (error 2).
  const Case cases[] = {
      {"the classes folder deleted: made again", [&] { fs::remove_all(classes); }, "",
       "数据目录中的 classes 文件夹不见了，已重新创建"},
      {"a file in place of the classes folder",
       [&] {
         fs::remove_all(classes);
         writeText(classes, "");
       },
       "数据目录中的 classes 不是文件夹", "：错误 20（Not a directory）]"},
      {"the data folder gone", [&] { fs::remove_all(ctx.dataDir); }, "数据目录不存在（U 盘可能已拔出）",
       "：错误 2（No such file or directory）]"},
  };
  for (const Case& c : cases) {
    c.breakFolder();
    const Status saved = lockedSave(ctx);
    EXPECT_EQ(saved.ok(), c.reason.empty()) << c.what;
    if (!c.reason.empty()) {
      EXPECT_EQ(saved.error(), c.reason) << c.what;
      // The log line repeats the teacher's sentence, then a bracketed part naming the operation
      // and a path starting with classes/c1.json.
      EXPECT_NE(testing::readFileText(log).find("存档写入失败：" + c.reason + "。课堂数据暂存在内存中，请检查数据目录 " +
                                   ctx.dataDir.string() + "（U 盘是否拔出、磁盘是否已满、是否只读） [创建 " +
                                   (classes / "c1.json.").string()),
                std::string::npos)
          << c.what << "\n" << testing::readFileText(log);
    }
    // Checked in every case, including the successful first one, where the log records that the
    // folder was made again.
    EXPECT_NE(testing::readFileText(log).find(c.logged), std::string::npos) << c.what << "\n" << testing::readFileText(log);
  }
}

// A data folder that cannot be made where it was asked for is told as such,
// at start-up and at every save (never as a folder that went), and is made
// once it can be.
TEST(InitStorage, AFolderThatCannotBeMadeWhereAskedIsToldSoUntilItCanBe) {
  testing::TempDir dir;
  // "plain" is a file, so no folder can be made beneath it.
  std::ofstream(dir.path() / "plain") << "x";
  ServerContext ctx;
  ctx.clock = std::make_unique<ManualClock>();
  ctx.random = std::make_unique<platform::SystemRandom>();
  const fs::path data = dir.path() / "plain" / "data";
  const Status ready = initStorage(ctx, data);
  // This plain test has no fixture TearDown, so the log target is reset here.
  setLogFile(nullptr);
  const std::string reason = "无法在此处创建数据目录：路径中有同名文件占用了文件夹的位置";
  EXPECT_EQ(ready.error(), reason);
  EXPECT_EQ(saveErrorText(ctx).rfind("存档写入失败：" + reason + "。", 0), 0u) << saveErrorText(ctx);
  UnsharedState::game(ctx.state) = newGame("c1", "一班", "simple");
  EXPECT_EQ(lockedSave(ctx).error(), reason);

  // With the blocking file gone, the next save makes the data folder, writes the class and clears
  // the error.
  fs::remove(dir.path() / "plain");
  EXPECT_TRUE(lockedSave(ctx).ok());
  EXPECT_TRUE(fs::exists(data / "classes" / "c1.json"));
  EXPECT_EQ(saveErrorText(ctx), "");
}

}  // namespace
}  // namespace qintara
