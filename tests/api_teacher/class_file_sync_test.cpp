// Whole periods played through the real server, checking after every
// accepted teacher command that the class file on disk holds the same game
// the teacher console is shown at that moment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/live_server.h"
#include "base/json.h"

namespace qintara::testing {
namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
  return s;
}

// Sends teacher commands and, after each one answered ok, compares the class
// file with the first teacher document that shows the command's result.
class SyncedTeacher {
 public:
  explicit SyncedTeacher(const LiveServer& server) : server_(server), stream_(server.port(), "/events?role=teacher") {}

  Json command(const Json& cmd) {
    const std::string before = classFileText();
    Json reply = server_.teacher(cmd);
    if (reply["ok"] == true) {
      EXPECT_NE(classFileText(), before) << "an accepted command must write the class file: " << cmd;
      checkFileMatchesConsole(cmd);
    }
    return reply;
  }

  // The class file named by active_class.txt, parsed.
  Json classFile() const {
    auto parsed = parseJSON(classFileText());
    EXPECT_TRUE(static_cast<bool>(parsed)) << "the active class file is not JSON";
    return parsed ? *parsed : Json();
  }

  // The newest teacher document seen by the last check.
  const Json& console() const { return console_; }

 private:
  std::string classFileText() const {
    const std::string classId = trimmed(readFileText(server_.dataDir() / "active_class.txt"));
    return classId.empty() ? std::string() : readFileText(server_.dataDir() / "classes" / (classId + ".json"));
  }

  void checkFileMatchesConsole(const Json& cmd) {
    SCOPED_TRACE("after " + toJSONText(cmd));
    // The reply comes after the file has been written, so this is the
    // command's own result (nothing else changes the game meanwhile), and
    // the first console document at or past its version must show exactly
    // it. A new, switched or reset class starts from another version, so
    // documents of the old game still queued on the stream are passed over.
    const Json file = classFile();
    ASSERT_TRUE(file.is_object());
    const int64_t version = file["version"].get<int64_t>();
    const std::string classId = file["classId"];
    const bool sameGame = classId == lastClassID_ && version > lastVersion_;
    auto doc = stream_.waitFor([&](const Json& d) {
      if (d.value("classId", "") != classId || !d.contains("version")) return false;
      return sameGame ? d["version"].get<int64_t>() >= version : d["version"].get<int64_t>() == version;
    });
    ASSERT_TRUE(doc.has_value()) << "no teacher document shows version " << version << " of " << classId;
    console_ = *doc;
    lastClassID_ = classId;
    lastVersion_ = version;
    EXPECT_EQ(console_["version"], file["version"]);
    EXPECT_EQ(console_["classId"], file["classId"]);
    EXPECT_EQ(console_["year"], file["year"]);
    EXPECT_EQ(console_["half"], file["half"]);
    EXPECT_EQ(console_["marketPhase"], file["marketPhase"]);
    EXPECT_EQ(console_["paused"], file["paused"]);
    EXPECT_EQ(console_["groupMode"], file["groupMode"]);
    EXPECT_EQ(console_["rules"]["presetName"], file["rules"]["presetName"]);
    const Json& shown = console_["companies"];
    const Json& stored = file["companies"];
    ASSERT_EQ(shown.size(), stored.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE("company " + toJSONText(shown[i]["name"]));
      EXPECT_EQ(shown[i]["id"], stored[i]["id"]);
      EXPECT_EQ(shown[i]["name"], stored[i]["name"]);
      EXPECT_EQ(shown[i]["cash"], stored[i]["cash"]);
      EXPECT_EQ(shown[i]["stage"], stored[i]["stage"]);
      EXPECT_EQ(shown[i]["bankrupt"], stored[i]["bankrupt"]);
    }
  }

  const LiveServer& server_;
  EventStream stream_;
  Json console_;
  std::string lastClassID_;
  int64_t lastVersion_ = 0;
};

// A company's actions, spaced beyond the per-company rate limit.
class Student {
 public:
  Student(const LiveServer& server, std::string token) : server_(server), token_(std::move(token)) {}
  Json act(Json request) {
    std::this_thread::sleep_for(std::chrono::milliseconds(130));
    request["token"] = token_;
    return server_.act(request);
  }
  // Finishes stages 1 and 2 and places no advertising.
  void readyForMarket() {
    Json r1 = act({{"action", "finish_stage1"}});
    EXPECT_EQ(r1["ok"], true) << r1;
    Json r2 = act({{"action", "finish_stage2"}});
    EXPECT_EQ(r2["ok"], true) << r2;
    Json ad = act({{"action", "lock_ad"}, {"n", 0}});
    EXPECT_EQ(ad["ok"], true) << ad;
  }

 private:
  const LiveServer& server_;
  std::string token_;
};

std::string registered(const LiveServer& server, const Json& request) {
  Json r = server.post("/api/register", request).json();
  EXPECT_EQ(r["ok"], true) << r;
  return r.value("token", "");
}

TEST(ClassFileSync, ASimplePeriodKeepsTheFileInStepWithTheConsole) {
  LiveServer server;
  SyncedTeacher teacher(server);
  EXPECT_EQ(teacher.command({{"cmd", "set_group_mode"}, {"groupMode", "mixed"}})["ok"], true);
  Student solo(server, registered(server, {{"action", "create_solo"}, {"personName", "张三"}, {"compName", "甲公司"}}));
  Json trio = server.post("/api/register", Json{{"action", "create_trio"}, {"personName", "李四"}, {"role", "CEO"},
                                                {"compName", "乙集团"}})
                  .json();
  ASSERT_EQ(trio["ok"], true) << trio;
  Student team(server, trio["token"].get<std::string>());
  Student treasurer(server, registered(server, {{"action", "join_trio"},
                                               {"personName", "王五"},
                                               {"role", "CFO"},
                                               {"inviteCode", trio["inviteCode"]}}));
  EXPECT_EQ(teacher.command({{"cmd", "add_ai"}, {"n", 1}})["ok"], true);
  EXPECT_EQ(teacher.command({{"cmd", "broadcast"}, {"text", "准备开始"}})["ok"], true);

  EXPECT_EQ(teacher.command({{"cmd", "next_period"}})["msg"], "已进入 第1年");
  EXPECT_EQ(teacher.console()["year"], 1);
  Json borrowed = treasurer.act({{"action", "borrow_short"}, {"n", 20}});
  EXPECT_EQ(borrowed["ok"], true) << borrowed;
  solo.readyForMarket();
  team.readyForMarket();
  // The students' own changes reach the file with the next teacher command.
  EXPECT_EQ(teacher.command({{"cmd", "set_timer"}, {"n", 300}, {"text", "讨论"}})["ok"], true);
  EXPECT_EQ(teacher.command({{"cmd", "pause"}})["ok"], true);
  EXPECT_EQ(teacher.console()["paused"], true);
  EXPECT_EQ(teacher.command({{"cmd", "pause"}})["ok"], true);

  EXPECT_EQ(teacher.command({{"cmd", "start_market"}})["msg"], "已开启市场【轮流挑单】");
  EXPECT_EQ(teacher.console()["marketPhase"], "draft");
  EXPECT_EQ(teacher.command({{"cmd", "adjust_cash"}, {"compId", 1}, {"n", 30}, {"reason", "课堂奖励"}})["ok"], true);
  EXPECT_EQ(teacher.command({{"cmd", "skip_draft_turn"}})["ok"], true);
  EXPECT_EQ(teacher.command({{"cmd", "force_bidding"}})["ok"], true);
  EXPECT_EQ(teacher.console()["marketPhase"], "bidding");
  EXPECT_EQ(teacher.command({{"cmd", "settle_market"}})["msg"], "市场已结算，进入第 4 阶段财务编报");
  EXPECT_EQ(teacher.console()["marketPhase"], "closed");
  EXPECT_EQ(teacher.command({{"cmd", "settle_market"}})["msg"], "当前市场尚未开盘");
  EXPECT_EQ(teacher.command({{"cmd", "save_slot"}, {"text", "第一年末"}})["ok"], true);

  EXPECT_EQ(teacher.command({{"cmd", "next_period"}})["msg"], "已进入 第2年");
  EXPECT_EQ(teacher.console()["year"], 2);
  for (const Json& c : teacher.console()["companies"])
    if (c["isAi"] == false) {
      EXPECT_EQ(c["stage"], 1) << c["name"];
    }
  // Restoring the slot brings the closed market of year 1 back, on disk too.
  EXPECT_EQ(teacher.command({{"cmd", "load_slot"}, {"text", "第一年末"}})["ok"], true);
  EXPECT_EQ(teacher.classFile()["year"], 1);
  EXPECT_EQ(teacher.classFile()["marketPhase"], "closed");

  // A new class becomes the active file; switching back reloads the first.
  const std::string firstClass = teacher.console()["classId"];
  EXPECT_EQ(teacher.command({{"cmd", "create_class"}, {"className", "二班"}})["ok"], true);
  EXPECT_NE(teacher.console()["classId"], firstClass);
  EXPECT_EQ(teacher.console()["year"], 0);
  EXPECT_EQ(teacher.command({{"cmd", "switch_class"}, {"classId", firstClass}})["ok"], true);
  EXPECT_EQ(teacher.console()["classId"], firstClass);
  EXPECT_EQ(teacher.console()["companies"].size(), 3u);
}

TEST(ClassFileSync, AClassicYearOfFourQuartersKeepsTheFileInStep) {
  LiveServer server;
  SyncedTeacher teacher(server);
  EXPECT_EQ(teacher.command({{"cmd", "switch_preset"}, {"preset", "classic"}})["ok"], true);
  EXPECT_EQ(teacher.console()["rules"]["periodsPerYear"], 4);
  Student student(server, registered(server, {{"action", "create_solo"}, {"personName", "赵六"}, {"compName", "丙公司"}}));
  EXPECT_EQ(teacher.command({{"cmd", "add_ai"}, {"n", 2}})["ok"], true);

  for (int quarter = 1; quarter <= 4; ++quarter) {
    SCOPED_TRACE("quarter " + std::to_string(quarter));
    Json opened = teacher.command({{"cmd", "next_period"}, {"force", true}});
    EXPECT_EQ(opened["ok"], true) << opened;
    EXPECT_EQ(teacher.console()["year"], 1);
    EXPECT_EQ(teacher.console()["half"], quarter);
    EXPECT_EQ(teacher.console()["marketPhase"], "idle");
    if (quarter == 4) break;  // the last quarter is closed by the next period's confirmed opening
    if (quarter == 1) student.readyForMarket();
    Json market = teacher.command({{"cmd", "start_market"}, {"force", true}});
    EXPECT_EQ(market["msg"], "已开启市场【轮流挑单】");
    EXPECT_EQ(teacher.command({{"cmd", "force_bidding"}})["ok"], true);
    EXPECT_EQ(teacher.command({{"cmd", "settle_market"}})["ok"], true);
    EXPECT_EQ(teacher.console()["marketPhase"], "closed");
  }
  // From an idle market the teacher is asked first; nothing is written then.
  const int64_t before = teacher.classFile()["version"].get<int64_t>();
  Json ask = teacher.command({{"cmd", "next_period"}});
  EXPECT_EQ(ask["needConfirm"], true) << ask;
  EXPECT_EQ(teacher.classFile()["version"], before);

  Json next = teacher.command({{"cmd", "next_period"}, {"force", true}});
  EXPECT_EQ(next["ok"], true) << next;
  EXPECT_EQ(teacher.console()["year"], 2);
  EXPECT_EQ(teacher.console()["half"], 1);
  EXPECT_EQ(teacher.console()["marketPhase"], "idle");
  EXPECT_EQ(teacher.command({{"cmd", "reset"}})["ok"], true);
  EXPECT_EQ(teacher.console()["year"], 0);
  EXPECT_EQ(teacher.console()["companies"].size(), 0u);
}

}  // namespace
}  // namespace qintara::testing
