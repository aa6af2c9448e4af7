// One server per data folder: two programs started at the same instant on
// one folder (on different ports, so the port probe cannot tell them apart)
// never both serve, and the class file stays readable whichever wins.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <thread>

#include "support/live_server.h"
#include "game/records_json.h"
#include "base/text.h"

namespace qintara::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A server process that waits at the gate until the test opens it.
struct Started {
  pid_t pid = -1;
  int port = 0;
  fs::path output;
};

// `gate` is a pipe: the child waits until every writer closed it.
Started spawnAtGate(const int gate[2], int port, const fs::path& data, const fs::path& output) {
  Started s{-1, port, output};
  s.pid = ::fork();
  if (s.pid == 0) {
    ::close(gate[1]);
    char byte;
    while (::read(gate[0], &byte, 1) > 0) {
    }
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    std::string portText = std::to_string(port);
    std::string dataText = data.string();
    const char* argv[] = {QINTARA_BINARY, "-no-browser", "-port", portText.c_str(), "-data", dataText.c_str(), nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  return s;
}

bool serves(const Started& s) { return httpRequest(s.port, "GET", "/api/health", "", {{}, "127.0.0.1", 500ms}).status == 200; }

// The exit status once the process ended by itself within the limit, or -1.
int endedWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

void stop(pid_t pid) {
  ::kill(pid, SIGINT);
  if (endedWithin(pid, 10s) < 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

TEST(OneServerPerFolder, TwoStartsAtTheSameInstantNeverServeTogether) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const int portA = freePort();
    int portB = freePort();
    while (portB == portA) portB = freePort();
    Started a = spawnAtGate(gate, portA, data, dir.path() / "a.out");
    Started b = spawnAtGate(gate, portB, data, dir.path() / "b.out");
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    ::close(gate[0]);
    ::close(gate[1]);  // both go

    // One of them ends by itself: handed over, or told the folder is in use.
    Started* winner = nullptr;
    Started* loser = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!loser && std::chrono::steady_clock::now() < deadline) {
      for (auto [self, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        int status = 0;
        if (::waitpid(self->pid, &status, WNOHANG) == self->pid) {
          loser = self;
          winner = other;
          EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2)) << status;
          break;
        }
      }
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(loser) << "both still running:\n" << readFileText(a.output) << "\n---\n" << readFileText(b.output);
    const std::string said = readFileText(loser->output);
    EXPECT_TRUE(said.find("检测到服务已在端口 " + std::to_string(winner->port)) != std::string::npos ||
                said.find("该数据目录正被另一个 Qintara 程序使用") != std::string::npos)
        << said;
    EXPECT_EQ(said.find("Teacher Console"), std::string::npos) << said;
    bool winnerServes = false;
    for (int i = 0; i < 100 && !(winnerServes = serves(*winner)); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(winnerServes) << readFileText(winner->output);

    Json reply = httpRequest(winner->port, "POST", "/api/register",
                             toJSONText(Json{{"action", "create_solo"},
                                             {"personName", "学生" + std::to_string(round)},
                                             {"compName", "公司" + std::to_string(round)},
                                             {"pin", "1357"}}))
                     .json();
    EXPECT_TRUE(reply.value("ok", false)) << reply;
    stop(winner->pid);

    auto game = decodeRecordText<Game>(readFileText(data / "classes" / "default.json"));
    ASSERT_TRUE(game) << "the class file is not readable: " << game.error();
    EXPECT_EQ(game->companies.size(), static_cast<size_t>(round + 1));
    for (const auto& entry : fs::directory_iterator(data / "classes"))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

// A second start with another data folder on the port of a running program
// never opens that program's console: it serves its own class on the next
// port and says so in its window and its console.
TEST(OneServerPerFolder, ASecondStartWithAnotherFolderServesItsOwnClassAndSaysSo) {
  LiveServer first;
  ASSERT_TRUE(first.post("/api/register", Json{{"action", "create_solo"}, {"personName", "张三"},
                                               {"compName", "一班公司"}, {"pin", "1357"}})
                  .json()
                  .value("ok", false));
  TempDir other;
  LiveServer second(LiveServer::Config{{"-port", std::to_string(first.port())}, {}, other.path() / "课堂 数据"});
  EXPECT_NE(second.port(), first.port());
  const std::string note = strf("端口 %d 上已有另一个 Qintara 程序在使用数据目录 %s，本程序改用端口 %d 和自己的数据目录 %s。",
                                first.port(), fs::canonical(first.dataDir()).c_str(), second.port(),
                                (other.path() / "课堂 数据").c_str());
  EXPECT_NE(second.output().find(note), std::string::npos) << second.output();
  EXPECT_EQ(second.output().find("检测到服务已在端口"), std::string::npos) << second.output();
  EventStream console(second.port(), "/events?role=teacher");
  auto doc = console.waitFor([](const Json& d) { return d.contains("companies"); });
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["companies"].size(), 0u) << "the other class's console";
  EXPECT_NE((*doc)["loadNotice"].get<std::string>().find(note), std::string::npos) << (*doc)["loadNotice"];
  EXPECT_TRUE(first.running());
}

}  // namespace
}  // namespace qintara::testing
