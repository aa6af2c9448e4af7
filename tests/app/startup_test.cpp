// The port start-up serves on: the probe tells this program from another one,
// and the port range is claimed around them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <thread>

#include "app/startup.h"
#include "http/worker_pool.h"
#include "platform/paths.h"
#include "support/live_server.h"
#include "base/text.h"

namespace qintara {
namespace {

using testing::freePort;
using testing::LiveServer;
using namespace std::chrono_literals;

// Generous, so that a loaded test machine does not make a slow answer look like none.
constexpr auto kLimit = 1500ms;

int listeningSocket(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Another program on a loopback port: answers every connection with the
// given bytes (or nothing at all) and closes it.
class OtherServer {
 public:
  explicit OtherServer(std::string answer) : answer_(std::move(answer)), port_(freePort()) {
    fd_ = listeningSocket(port_);
    thread_ = std::thread([this] {
      while (!stopping_) {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        char request[1024];
        [[maybe_unused]] auto n = ::read(client, request, sizeof request);
        if (!answer_.empty()) [[maybe_unused]] auto w = ::write(client, answer_.data(), answer_.size());
        ::close(client);
      }
    });
  }
  ~OtherServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  std::string answer_;
  int port_;
  int fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

std::string jsonAnswer(const std::string& body, const char* status = "200 OK") {
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

using SteadyClock = std::chrono::steady_clock;

TEST(NextTickDue, KeepsTheScheduleAndSkipsWhatAnOverrunMissed) {
  const SteadyClock::time_point due{10'000ms};
  struct Case {
    std::chrono::milliseconds finishedAfterDue;
    std::chrono::milliseconds nextAfterDue;
  };
  const Case cases[] = {
      {0ms, 200ms},     // a quick task: the next is due one interval on
      {150ms, 200ms},   // its own time does not move the schedule
      {200ms, 200ms},   // finished just as the next fell due: it runs at once
      {250ms, 200ms},   // overran into the next: it runs at once
      {1050ms, 1000ms}, // overran by several: once, at once, from the last due time passed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finishedAfterDue.count());
    EXPECT_EQ(nextTickDue(due, 200ms, due + c.finishedAfterDue), due + c.nextAfterDue);
  }
  EXPECT_EQ(nextTickDue(due, 0ms, due + 5ms), due + 5ms);
}

// When each of `ticks` calls of a task run every `interval` started, the
// task taking taskTime(call number) each time; measured from just before
// runEvery, on a real io_context (bounded by a generous run time).
std::vector<SteadyClock::duration> tickStarts(std::chrono::milliseconds interval, size_t ticks,
                                              const std::function<std::chrono::milliseconds(size_t)>& taskTime) {
  asio::io_context io;
  std::vector<SteadyClock::duration> starts;
  const auto begin = SteadyClock::now();
  runEvery(io, interval, [&] {
    starts.push_back(SteadyClock::now() - begin);
    std::this_thread::sleep_for(taskTime(starts.size()));
    if (starts.size() == ticks) io.stop();
  });
  io.run_for(20s);
  return starts;
}

TEST(RunEvery, TheTasksOwnTimeDoesNotStretchThePeriod) {
  // Ten calls 100 ms apart of a task of 60 ms. A period that waited for the
  // task too would put every call at least 160 ms after the one before (a
  // timer never fires early); on the schedule they come about 100 ms apart,
  // so of nine gaps at least one is shorter, however busy the machine.
  const auto starts = tickStarts(100ms, 10, [](size_t) { return 60ms; });
  ASSERT_EQ(starts.size(), 10u);
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_GE(starts[i], static_cast<int>(i + 1) * 100ms) << "call " << i + 1;
  SteadyClock::duration shortestGap = 1h;
  for (size_t i = 1; i < starts.size(); ++i) shortestGap = std::min(shortestGap, starts[i] - starts[i - 1]);
  EXPECT_LT(shortestGap, 160ms);
}

TEST(RunEvery, AnOverrunRunsTheNextAtOnceAndSkipsTheMissedOnes) {
  // The first call (due at 200 ms) takes 500 ms and ends at about 700 ms,
  // past the calls due at 400 and 600 ms: the next runs at once, and the
  // ones after it keep to the schedule at 800 and 1000 ms instead of making
  // up the missed call in a burst.
  const auto starts = tickStarts(200ms, 4, [](size_t call) { return call == 1 ? 500ms : 0ms; });
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_GE(starts[1], 700ms);
  // Waiting a whole interval after the overrun would start it at least
  // 500 + 200 ms after the first call began.
  EXPECT_LT(starts[1] - starts[0], 700ms);
  EXPECT_GE(starts[2], 800ms);
  EXPECT_GE(starts[3], 1000ms);
}

TEST(PortProbe, OnlyThisProgramAndVersionCountAsARunningInstance) {
  LiveServer running;
  const PortProbe found = probePort(running.port(), kLimit);
  EXPECT_EQ(found.answer, PortAnswer::thisProgram);
  // It names the folder it serves to the teacher machine, as one path.
  EXPECT_EQ(found.dataDir, platform::canonicalFolder(running.dataDir()).string());

  struct Case {
    std::string answer;
    PortAnswer expected;
  };
  const Case cases[] = {
      {jsonAnswer(R"({"ok":true,"app":"another program","version":"V2.0"})"), PortAnswer::otherProgram},
      {jsonAnswer(R"({"ok":true,"app":"局域网Qintara教学仿真软件","version":"V1.9"})"), PortAnswer::otherProgram},
      {jsonAnswer(R"({"ok":true})"), PortAnswer::otherProgram},
      {jsonAnswer("<html>router login</html>"), PortAnswer::otherProgram},
      {jsonAnswer(std::string(64 * 1024, 'x')), PortAnswer::otherProgram},  // more than a health answer
      {"SSH-2.0-OpenSSH_9.2\r\n", PortAnswer::nothing},                      // not HTTP: just a taken port
  };
  for (const Case& c : cases) {
    OtherServer other(c.answer);
    EXPECT_EQ(probePort(other.port(), kLimit).answer, c.expected) << c.answer.substr(0, 120);
  }

  OtherServer silent("");  // accepts, reads, closes without a word
  EXPECT_EQ(probePort(silent.port(), kLimit).answer, PortAnswer::nothing);
  EXPECT_EQ(probePort(freePort(), kLimit).answer, PortAnswer::nothing);
}

TEST(PortProbe, AListenerThatNeverAnswersIsGivenUpAfterTheLimit) {
  const int port = freePort();
  const int fd = listeningSocket(port);
  ASSERT_GE(fd, 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(probePort(port, kLimit).answer, PortAnswer::nothing);
  EXPECT_LT(std::chrono::steady_clock::now() - started, kLimit + 2s);
  ::close(fd);
}

class ClaimPort : public ::testing::Test {
 protected:
  PortClaim claim(int startPort, const std::filesystem::path& dataDir = "data") {
    http::Server server(io_, std::make_shared<http::Router>(), {workers_, workers_});
    return claimPort(server, startPort, kLimit, dataDir);
  }
  asio::io_context io_;
  http::WorkerPool workers_{1, 1};
};

TEST_F(ClaimPort, HandsOverOnlyToThisProgramOnTheSameFolder) {
  {
    LiveServer running;
    const PortClaim found = claim(running.port(), running.dataDir() / "classes" / "..");
    EXPECT_EQ(found.kind, PortClaim::Kind::runningInstance);
    EXPECT_EQ(found.port, running.port());

    // Started with another folder: a program of its own on the next port,
    // which knows whose port it passed over.
    testing::TempDir other;
    const PortClaim own = claim(running.port(), other.path());
    EXPECT_EQ(own.kind, PortClaim::Kind::listening);
    EXPECT_GT(own.port, running.port());
    ASSERT_EQ(own.others.size(), 1u);
    EXPECT_EQ(own.others[0].port, running.port());
    EXPECT_EQ(own.others[0].dataDir, platform::canonicalFolder(running.dataDir()).string());
    EXPECT_EQ(otherFolderNote(own.others[0], own.port, "D:\\other"),
              strf("端口 %d 上已有另一个 Qintara 程序在使用数据目录 %s，本程序改用端口 %d 和自己的数据目录 D:\\other。",
                   running.port(), own.others[0].dataDir.c_str(), own.port));
  }
  struct Case {
    std::string answer;
    size_t others;  // this program passed over
  };
  const Case cases[] = {
      {jsonAnswer(R"({"ok":true,"app":"another program"})"), 0},
      // This program that does not say its folder cannot be known to serve ours.
      {jsonAnswer(R"({"ok":true,"app":"局域网Qintara教学仿真软件","version":"V2.0"})"), 1},
  };
  for (const Case& c : cases) {
    OtherServer other(c.answer);
    const PortClaim next = claim(other.port());
    EXPECT_EQ(next.kind, PortClaim::Kind::listening) << c.answer;
    EXPECT_GT(next.port, other.port());  // the next free one: other tests may hold ports too
    EXPECT_LE(next.port, other.port() + 10);
    EXPECT_EQ(next.others.size(), c.others) << c.answer;
  }
}

TEST_F(ClaimPort, ElevenTakenPortsLeaveNothingToClaim) {
  testing::HeldPorts held(11);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(claim(held.first()).kind, PortClaim::Kind::allTaken);
  EXPECT_EQ(allPortsTakenMessage(held.first()),
            strf("端口 %d～%d 均被占用", held.first(), held.first() + 10));
}

TEST_F(ClaimPort, StartPortsOutsideTheRangeOfPortsAreRefusedWithoutOverflow) {
  EXPECT_EQ(claim(INT_MAX).kind, PortClaim::Kind::allTaken);
  EXPECT_EQ(claim(INT_MIN).kind, PortClaim::Kind::allTaken);
  EXPECT_EQ(allPortsTakenMessage(INT_MAX), "端口 2147483647～2147483657 均被占用");
}

}  // namespace
}  // namespace qintara
