// A data folder that does not take files (a disk that fills up in the middle
// of a lesson, a write-protected USB stick the program is started from),
// through the real server: commands say so, the teacher console carries the
// error, nothing saved is lost, and the first autosave after the folder is
// back writes everything answered since. The folder is a small tmpfs or a
// read-only bind mount (Linux refuses to make a mount read-only while a file
// on it is open for writing, as the server's log is, so that folder is
// read-only from the start), so the tests need the right to mount; without it
// they are skipped and say why.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "support/live_server.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSaveFailed = "存档写入失败：";

// The class file of the default class as it is on the disk.
std::optional<Game> classOnDisk(const fs::path& data) {
  auto game = decodeRecordText<Game>(readFileText(data / "classes" / "default.json"));
  if (!game) return std::nullopt;
  return *game;
}

std::vector<std::string> companyNames(const Game& game) {
  std::vector<std::string> names;
  for (const auto& c : game.companies) names.push_back(c.name);
  return names;
}

// A folder on a mount of its own that can be made to refuse writes and to
// take them again.
class Mount {
 public:
  enum class Kind { fullDisk, readOnly };

  explicit Mount(Kind kind) : kind_(kind), point_(dir_.path() / "mnt") {
    fs::create_directories(point_);
    if (kind == Kind::fullDisk) {
      ok_ = ::mount("tmpfs", point_.c_str(), "tmpfs", 0, "size=8m") == 0;
    } else {
      fs::create_directories(dir_.path() / "bound");
      ok_ = ::mount((dir_.path() / "bound").c_str(), point_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
  }
  ~Mount() {
    if (ok_) ::umount2(point_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  fs::path data() const { return point_ / "data"; }

  Kind kind() const { return kind_; }

  // The folder stops taking files: filled up, or remounted read-only.
  void refuseWrites() {
    if (kind_ == Kind::fullDisk) {
      // Down to the last byte: smaller and smaller writes until none fits.
      const int fd = ::open((point_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      const std::string block(64 * 1024, 'x');
      for (size_t size = block.size(); size > 0; size /= 2)
        for (int i = 0; i < 4096 && ::write(fd, block.data(), size) > 0; ++i) {
        }
      ::close(fd);
    } else {
      remount("remount,bind,ro");
    }
  }
  void acceptWrites() {
    if (kind_ == Kind::fullDisk) {
      fs::remove(point_ / "filler");
    } else {
      remount("remount,bind,rw");
    }
  }

 private:
  // mount(8) keeps the flags the mount below was made with, which the
  // kernel insists on for a remount inside a container.
  void remount(const char* options) {
    const std::string command = std::string("mount -o ") + options + " '" + point_.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  Kind kind_;
  TempDir dir_;
  fs::path point_;
  bool ok_ = false;
};

Json registerSolo(const LiveServer& server, const std::string& person, const std::string& company) {
  return server.post("/api/register",
                     Json{{"action", "create_solo"}, {"personName", person}, {"compName", company}, {"pin", "1357"}})
      .json();
}

// Polls until the condition holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

class UnwritableFolder : public ::testing::TestWithParam<Mount::Kind> {};

// The server on the folder once it stopped taking files: the running one for
// a full disk, a new start for a read-only folder.
std::unique_ptr<LiveServer> lessonGoesOn(Mount& mount, std::unique_ptr<LiveServer> server,
                                         LiveServer::Config config = {}) {
  config.dataDir = mount.data();
  if (mount.kind() == Mount::Kind::fullDisk) {
    mount.refuseWrites();
    return server;
  }
  EXPECT_EQ(server->interrupt(), 0);
  server.reset();
  mount.refuseWrites();
  auto restarted = std::make_unique<LiveServer>(config);
  const std::string out = restarted->output();
  EXPECT_NE(out.find("数据目录不可写："), std::string::npos) << out;
  EXPECT_NE(out.find("本节课的数据将无法保存！请用 -data 指定可写目录，例如 D:\\erp_data"), std::string::npos) << out;
  return restarted;
}

TEST_P(UnwritableFolder, CommandsSayItTheConsoleShowsItAndTheNextAutosaveWritesEverything) {
  Mount mount(GetParam());
  if (!mount.ok()) GTEST_SKIP() << "cannot mount here (needs root or CAP_SYS_ADMIN): no unwritable folder to test";
  auto first = std::make_unique<LiveServer>(LiveServer::Config{{}, {}, mount.data()});
  ASSERT_TRUE(registerSolo(*first, "张三", "甲公司")["ok"].get<bool>());
  // Another class in the list, to be deleted later.
  ASSERT_TRUE(first->teacher({{"cmd", "create_class"}, {"className", "二班"}, {"preset", "simple"}})["ok"].get<bool>());
  const std::string otherId = readFileText(mount.data() / "active_class.txt");
  ASSERT_TRUE(first->teacher({{"cmd", "switch_class"}, {"classId", "default"}})["ok"].get<bool>());
  ASSERT_TRUE(first->teacher({{"cmd", "save_slot"}, {"text", "课前"}})["ok"].get<bool>());
  ASSERT_EQ(companyNames(*classOnDisk(mount.data())), std::vector<std::string>{"甲公司"});

  auto running = lessonGoesOn(mount, std::move(first));
  LiveServer& server = *running;

  // Student actions and the commands whose effect is in memory keep it; the
  // command says the save failed.
  EXPECT_TRUE(registerSolo(server, "李四", "乙公司")["ok"].get<bool>());
  Json grouped = server.teacher({{"cmd", "set_group_mode"}, {"groupMode", "trio"}});
  EXPECT_TRUE(grouped["ok"].get<bool>()) << grouped;
  EXPECT_EQ(grouped["msg"].get<std::string>().rfind("组队模式已更新；存档写入失败：", 0), 0u) << grouped;

  // The teacher console carries the error, naming the folder.
  EventStream teacher(server.port(), "/events?role=teacher");
  auto failing = teacher.waitFor([](const Json& d) { return !d.value("saveError", "").empty(); }, 10s);
  ASSERT_TRUE(failing) << "no saveError in the teacher document";
  const std::string bar = (*failing)["saveError"];
  EXPECT_EQ(bar.rfind(kSaveFailed, 0), 0u) << bar;
  EXPECT_NE(bar.find("课堂数据暂存在内存中，请检查数据目录 " + mount.data().string() +
                     "（U 盘是否拔出、磁盘是否已满、是否只读）"),
            std::string::npos)
      << bar;

  // Commands whose point is the file refuse and leave the game as it was.
  struct Case {
    Json command;
  };
  const Case refused[] = {
      {{{"cmd", "save_slot"}, {"text", "课中"}}},
      {{{"cmd", "load_slot"}, {"text", "课前"}}},
      {{{"cmd", "create_class"}, {"className", "三班"}, {"preset", "simple"}}},
      {{{"cmd", "switch_class"}, {"classId", otherId}}},
      {{{"cmd", "reset"}}},
  };
  for (const Case& c : refused) {
    Json reply = server.teacher(c.command);
    EXPECT_FALSE(reply["ok"].get<bool>()) << c.command << reply;
    EXPECT_EQ(reply["msg"].get<std::string>().rfind(kSaveFailed, 0), 0u) << c.command << reply;
  }
  if (mount.kind() == Mount::Kind::readOnly) {
    Json reply = server.teacher({{"cmd", "delete_class"}, {"classId", otherId}});
    EXPECT_FALSE(reply["ok"].get<bool>()) << reply;
    EXPECT_TRUE(fs::exists(mount.data() / "classes" / (otherId + ".json")));
  }
  // A new console gets the whole document.
  EventStream fresh(server.port(), "/events?role=teacher");
  auto now = fresh.waitFor([](const Json& d) { return d.contains("companies"); }, 10s);
  ASSERT_TRUE(now);
  EXPECT_EQ((*now)["className"], "默认实训班");
  EXPECT_EQ((*now)["companies"].size(), 2u) << "the game was replaced";
  EXPECT_EQ((*now)["groupMode"], "trio");

  // Nothing saved before is lost.
  auto before = classOnDisk(mount.data());
  ASSERT_TRUE(before) << "the class file is no longer readable";
  EXPECT_EQ(companyNames(*before), std::vector<std::string>{"甲公司"});

  // Once the folder takes files again, the next autosave writes everything
  // answered since, without any new change, and the bar goes.
  mount.acceptWrites();
  EXPECT_TRUE(eventually(
      [&] {
        auto game = classOnDisk(mount.data());
        return game && game->groupMode == GroupMode::kTrio && companyNames(*game) == std::vector<std::string>{"甲公司", "乙公司"};
      },
      15s))
      << readFileText(mount.data() / "classes" / "default.json").substr(0, 200);
  EXPECT_TRUE(teacher.waitFor([](const Json& d) { return d.value("saveError", "x").empty(); }, 10s))
      << "the red bar stayed after a successful save";
  if (mount.kind() == Mount::Kind::fullDisk) {
    const std::string out = server.output();
    EXPECT_NE(out.find(bar), std::string::npos) << "the console window was not told:\n" << out;
    EXPECT_EQ(out.find(bar, out.find(bar) + 1), std::string::npos) << "told more than once:\n" << out;
  }
  EXPECT_TRUE(server.teacher({{"cmd", "save_slot"}, {"text", "课后"}})["ok"].get<bool>());
}

TEST_P(UnwritableFolder, InterruptWritesAnEmergencyFileThatLoadsAsTheClass) {
  Mount mount(GetParam());
  if (!mount.ok()) GTEST_SKIP() << "cannot mount here (needs root or CAP_SYS_ADMIN): no unwritable folder to test";
  TempDir temp;
  LiveServer::Config config{{}, {{"TMPDIR", temp.path().string()}}, mount.data()};
  auto first = std::make_unique<LiveServer>(config);
  ASSERT_TRUE(registerSolo(*first, "张三", "甲公司")["ok"].get<bool>());
  ASSERT_TRUE(first->teacher({{"cmd", "pause"}})["ok"].get<bool>());  // saved at once
  auto running = lessonGoesOn(mount, std::move(first), config);
  LiveServer& server = *running;
  ASSERT_TRUE(registerSolo(server, "李四", "乙公司")["ok"].get<bool>());
  EXPECT_EQ(server.interrupt(), 1) << server.output();
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(temp.path())) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << server.output();
  EXPECT_NE(server.output().find(files[0].string()), std::string::npos) << "where it went is not printed";
  EXPECT_EQ(files[0].filename().string().rfind("Qintara紧急存档_default_", 0), 0u) << files[0];

  // Copied into a data folder, it is the class with both companies.
  TempDir fresh;
  fs::create_directories(fresh.path() / "classes");
  fs::copy_file(files[0], fresh.path() / "classes" / "default.json");
  LiveServer restored(LiveServer::Config{{}, {}, fresh.path()});
  EventStream teacher(restored.port(), "/events?role=teacher");
  auto doc = teacher.waitFor([](const Json& d) { return d.contains("companies"); });
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["companies"].size(), 2u);
  EXPECT_EQ((*doc)["companies"][1]["name"], "乙公司");
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnwritableFolder, ::testing::Values(Mount::Kind::fullDisk, Mount::Kind::readOnly),
                         [](const auto& info) { return info.param == Mount::Kind::fullDisk ? "FullDisk" : "ReadOnly"; });

}  // namespace
}  // namespace qintara::testing
