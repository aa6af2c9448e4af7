// Start-up pieces that touch the network and the console: claiming the port
// (with the probe for a running instance), the one way a failed start ends,
// periodic background tasks and the banner.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/asio.h"
#include "http/server.h"
#include "http/worker_pool.h"

namespace qintara {

// The threads that run request handlers off the network threads, each pool
// with a bounded queue (a request beyond it is answered "busy" at once): the
// students' requests on four workers, the teacher's on two threads of their
// own, which wait on the disk while a command's files are written.
struct RequestPools {
  static constexpr size_t kWorkerThreads = 4;
  static constexpr size_t kWorkerQueue = 1024;
  static constexpr size_t kTeacherThreads = 2;
  static constexpr size_t kTeacherQueue = 256;

  http::WorkerPool workers{kWorkerThreads, kWorkerQueue};
  http::WorkerPool teacher{kTeacherThreads, kTeacherQueue};

  http::HandlerPools handlers() { return {workers, teacher}; }
};

// What answers HTTP on a loopback port.
enum class PortAnswer { nothing, thisProgram, otherProgram };

struct PortProbe {
  PortAnswer answer = PortAnswer::nothing;
  // thisProgram: the data folder it serves, as its health answer names it
  // (empty when it does not say).
  std::string dataDir;
};

// Asks http://127.0.0.1:<port>/api/health within the time limit (the whole
// request). thisProgram only when the answer names this program and version;
// any other HTTP answer is otherProgram.
PortProbe probePort(int port, std::chrono::milliseconds limit);

// This program found on a port, serving another data folder.
struct OtherFolder {
  int port = 0;
  std::string dataDir;
};

struct PortClaim {
  enum class Kind { listening, runningInstance, allTaken } kind = Kind::allTaken;
  int port = 0;  // listening: the port bound; runningInstance: the port it serves
  // Ports passed over because this program serves another data folder there.
  std::vector<OtherFolder> others;
};

// Takes the first usable port of startPort .. startPort+10. Each port is
// probed first: a running instance of this program that serves `dataDir` (the
// same folder, compared as platform::sameFolder does) is handed over to; one
// that serves another folder, or does not say which, is passed over, so that
// the teacher never gets another class's console; a port where another
// program answers HTTP is passed over too (Windows may even let a second
// server bind beside it). Otherwise the server listens on the port if it is
// free.
PortClaim claimPort(http::Server& server, int startPort, std::chrono::milliseconds probeLimit,
                    const std::filesystem::path& dataDir);
// "端口 %d～%d 均被占用" for the range of startPort.
std::string allPortsTakenMessage(int startPort);
// What the console says after passing over this program on another folder:
// that this one runs on its own port with its own folder.
std::string otherFolderNote(const OtherFolder& other, int port, std::string_view dataDir);

// Keeps the teacher PC's display on while a classroom screen page is
// connected, so that the projected page does not go dark mid-lesson, and
// lets it switch off again once the last one closed; each change is logged
// where the system took it. Call from one thread only: the display request
// belongs to the calling thread.
class DisplayWhileScreens {
 public:
  void follow(int screenStreams);

 private:
  bool on_ = false;
};

// Shown by a console window that would close with the process before it waits.
inline constexpr const char* kPressEnterToExit = "按回车键退出";

// Ends a start that cannot go on: prints the text on standard error and, when
// the console window would close with the process (a double-click start),
// waits for Enter first. Returns status, the exit status to end with.
int endStart(int status, std::string_view text);
// endStart with status 1 and "启动失败：<reason>", which also goes to the log.
int failStart(std::string_view reason);

// Calls task every interval on the io_context until it stops, at a fixed
// rate: each call is due interval after the previous one was due, so the
// task's own time does not stretch the period. After an overrun the next call
// runs at once and the schedule goes on from the last due time passed; the
// calls missed are skipped, never made up in a burst.
void runEvery(asio::io_context& io, std::chrono::milliseconds interval, std::function<void()> task);
// When the call after one due at `due` is due, seen at `now` (after that one
// finished): due + interval, or when that has passed, the last due time of
// the schedule not after now. An interval of zero or less is due at once.
std::chrono::steady_clock::time_point nextTickDue(std::chrono::steady_clock::time_point due,
                                                  std::chrono::milliseconds interval,
                                                  std::chrono::steady_clock::time_point now);

// The server's limits: the classroom defaults, with a connection ceiling
// kept below the process's open-file limit (room stays for class files, the
// log and the teacher machine's reserve). Tests shorten or lower them with
// the environment variables QINTARA_REQUEST_TIMEOUT_MS,
// QINTARA_IDLE_TIMEOUT_MS, QINTARA_MAX_CONNECTIONS and QINTARA_BODY_BUDGET_KB
// (whole numbers above 0; the last two can only lower).
http::ServerLimits serverLimits(std::optional<long> openFileLimit);

struct BannerInfo {
  int port = 0;
  std::vector<std::string> studentUrls;
  std::string dataDir;
  bool dataDirOnC = false;
};
std::string bannerText(const BannerInfo& info);

// Said by a program that finds its data folder held by another one that does
// not answer.
inline constexpr const char* kMsgFolderInUse = "该数据目录正被另一个 Qintara 程序使用";
// The banner's warning when the data folder does not take a file.
std::string unwritableFolderWarning(std::string_view reason);

}  // namespace qintara
