// The lesson survives the process: the real server, busy with students and
// the teacher, is killed outright at random moments and started again on the
// same data directory; every time the class loads, every teacher command that
// was answered ok is in it, and so is every student action answered before
// the last such command or more than an autosave interval before the kill.
// A Ctrl+C under the same load saves every answered action.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "robustness/classroom.h"
#include "support/live_server.h"

namespace qintara::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kDrillCompanies = 6;
// The autosaver runs every 5 s; the extra half second covers the save itself.
constexpr auto kAutosaveBound = 5500ms;

size_t countOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// What the class file must hold after a life of the server ended at `end`:
// actions answered before `durableBefore` and every answered command; and
// nothing that was never sent.
void expectDurable(const Game& game, const ClassroomLoad& load, const std::vector<int>& baseline,
                   SteadyTime durableBefore, std::set<std::string>& allSentEvents) {
  std::vector<int> ops = companyOps(game, kDrillCompanies);
  for (int i = 0; i < kDrillCompanies; ++i) {
    EXPECT_GE(ops[i], baseline[i] + load.okActionsBefore(i, durableBefore)) << "company " << i;
    EXPECT_LE(ops[i], baseline[i] + load.sentActions()[i]) << "company " << i;
  }
  std::set<std::string> inFile;
  for (const CustomEvent& e : game.customEvents) inFile.insert(e.id);
  for (const auto& [id, answer] : load.okEvents()) EXPECT_TRUE(inFile.count(id)) << "teacher command lost: " << id;
  allSentEvents.insert(load.sentEvents().begin(), load.sentEvents().end());
  for (const std::string& id : inFile) {
    if (id.rfind("drill-", 0) == 0) {
      EXPECT_TRUE(allSentEvents.count(id)) << "unknown event " << id;
    }
  }
}

TEST(CrashSafety, KilledAtRandomMomentsUnderLoadTheLessonComesBackWhole) {
  TempDir dir;
  writeLessonClass(dir.path(), kDrillCompanies);
  const unsigned seed = testSeed("kill moments");
  std::mt19937 rng(seed);

  // Most lives are short and end while teacher commands are saving; a few
  // run past the autosave interval with students alone, so that only the
  // autosaver can have written their actions.
  constexpr int kShortLives = 24;
  constexpr int kLongLives = 2;
  std::uniform_int_distribution<int> shortMs(100, 900);
  std::uniform_int_distribution<int> longMs(6500, 7500);

  std::vector<int> baseline = companyOps(*readLessonClass(dir.path()), kDrillCompanies);
  std::set<std::string> allSentEvents;
  size_t okActions = 0, okCommands = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int life = 0; life < kShortLives + kLongLives; ++life) {
    SCOPED_TRACE("life " + std::to_string(life));
    const bool isLong = life >= kShortLives;
    std::optional<LiveServer> server(std::in_place, LiveServer::Config{{}, {}, dir.path()});
    const std::string token = isLong ? std::string() : server->teacherToken();
    ASSERT_TRUE(isLong || !token.empty());
    ClassroomLoad load(server->port(), kDrillCompanies, token, "drill-" + std::to_string(life) + "-");
    std::this_thread::sleep_for(std::chrono::milliseconds(isLong ? longMs(rng) : shortMs(rng)));
    const SteadyTime killedAt = std::chrono::steady_clock::now();
    server.reset();  // SIGKILL, mid-request
    load.stop();

    auto game = readLessonClass(dir.path());
    ASSERT_TRUE(game.has_value()) << "the class file does not decode after a kill";
    const SteadyTime durableBefore = std::max(load.lastSavedCommandSent(), killedAt - kAutosaveBound);
    expectDurable(*game, load, baseline, durableBefore, allSentEvents);
    if (isLong) {
      // The autosaver, not a teacher command, wrote these.
      for (int i = 0; i < kDrillCompanies; ++i) EXPECT_GT(load.okActionsBefore(i, durableBefore), 0);
    }
    for (int i = 0; i < kDrillCompanies; ++i) okActions += load.okActions()[i].size();
    okCommands += load.okEvents().size();
    baseline = companyOps(*game, kDrillCompanies);
    if (HasFailure()) break;
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "[ robustness ] " << kShortLives + kLongLives << " kills in " << seconds << " s; " << okActions
            << " actions and " << okCommands << " teacher commands answered ok\n";
  EXPECT_GT(okCommands, 0u);

  // Every start loaded the class from its file.
  EXPECT_EQ(countOf(readFileText(dir.path() / "server.log"), "已恢复班级存档 [压力测试班]"),
            static_cast<size_t>(kShortLives + kLongLives));
  LiveServer last(LiveServer::Config{{}, {}, dir.path()});
  Json acted = last.act({{"token", lessonToken(0)}, {"action", "borrow_short"}, {"n", 1}});
  EXPECT_EQ(acted["ok"], true) << acted.dump();
}

TEST(CrashSafety, CtrlCUnderLoadSavesEveryAnsweredAction) {
  TempDir dir;
  writeLessonClass(dir.path(), kDrillCompanies);
  std::vector<int> baseline = companyOps(*readLessonClass(dir.path()), kDrillCompanies);
  std::set<std::string> allSentEvents;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    LiveServer server(LiveServer::Config{{}, {}, dir.path()});
    ClassroomLoad load(server.port(), kDrillCompanies, server.teacherToken(), "drill-" + std::to_string(round) + "-");
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(server.interrupt(), 0) << server.output();
    load.stop();

    auto game = readLessonClass(dir.path());
    ASSERT_TRUE(game.has_value());
    // Everything answered ok, up to the last moment, is in the file.
    expectDurable(*game, load, baseline, std::chrono::steady_clock::now(), allSentEvents);
    baseline = companyOps(*game, kDrillCompanies);
  }
}

}  // namespace
}  // namespace qintara::testing
