// Start-up of the classroom server: options, data directory, port (with the
// probe for a running instance), the start-up class, routes, background tasks
// and the banner; then serving until Ctrl+C saves the class and ends the
// process. A start that cannot go on says why in the console (failStart).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "app/options.h"
#include "app/startup.h"
#include "app/timer_watcher.h"
#include "docx/desktop_file.h"
#include "handlers/routes.h"
#include "http/worker_pool.h"
#include "platform/paths.h"
#include "platform/pin_hash.h"
#include "platform/platform.h"
#include "sse/attendance.h"
#include "sse/broadcaster.h"
#include "storage/storage.h"
#include "base/logger.h"
#include "base/text.h"
#include "base/utf8_path.h"

using namespace qintara;

namespace {

constexpr int kServerThreads = 4;
constexpr auto kProbeLimit = std::chrono::milliseconds(300);

// Set by the main thread once the class is loaded, read by the interrupt
// watcher thread.
std::atomic<ServerContext*> runningContext{nullptr};

void print(std::string_view text) { platform::writeConsole(platform::ConsoleStream::output, text); }

void warn(std::string_view text) { platform::writeConsoleWarning(platform::ConsoleStream::output, text); }

// Ctrl+C or a termination request: save under the state lock, then end.
// The lock stays held, so no request changes the class after the save, and
// the process ends without running static destructors, which the server
// threads, still running, may be using. Before serving there is nothing to
// save, and the start did not complete. A save that fails does not end in
// silence: the class goes to an emergency file, and the exit status says the
// data folder did not take it.
void saveAndExit() {
  ServerContext* ctx = runningContext.load();
  if (!ctx) std::_Exit(1);
  print("\n正在保存课堂存档并安全退出...\n");
  StateLock locked(ctx->state);
  const PendingSave pending = prepareSave(*ctx);
  const Status saved = writeSave(*ctx, pending);
  if (saved) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  auto emergency = writeEmergencyCopy(*ctx, pending);
  if (emergency) {
    warn(strf("课堂存档未能写入数据目录（%s）。本节课的数据已另存为紧急存档：\n  %s\n"
              "请把它复制到可写的数据目录的 classes 文件夹中（可改名为 %s.json），再启动程序即可继续。\n",
              saved.error().c_str(), pathToUtf8(*emergency).c_str(), sanitizeFileID(pending.classId).c_str()));
    logLine("课堂存档未能写入数据目录，已另存为紧急存档 " + pathToUtf8(*emergency));
  } else {
    warn(strf("课堂存档未能写入数据目录（%s），紧急存档也无法写入（%s）。本节课的数据未能保存！\n",
              saved.error().c_str(), emergency.error().c_str()));
    logLine("课堂存档与紧急存档均无法写入：" + emergency.error());
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

std::filesystem::path chooseDataDir(const std::string& option) {
  if (!option.empty()) return platform::withoutTrailingSeparator(pathFromUtf8(option));
  if (auto exe = platform::executablePath()) return exe->parent_path() / "data";
  return "data";
}

std::string defaultPinSetting() {
  const char* value = std::getenv("QINTARA_DEFAULT_PIN");
  if (value && isPlainPin(value)) return value;
  return "5068";
}

void openTeacherConsole(int port) {
  platform::openBrowser(strf("http://127.0.0.1:%d/teacher", port));
}

// A second program on the data folder holds its lock: the running one names
// its port in the lock file once it listens. Waits that long for it to answer.
constexpr auto kHandoverWait = std::chrono::seconds(3);
constexpr auto kHandoverPoll = std::chrono::milliseconds(100);

// The port of the program that holds the data folder, once it answers.
std::optional<int> portOfHolder(const std::filesystem::path& lockFile) {
  const auto deadline = std::chrono::steady_clock::now() + kHandoverWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = platform::readLockText(lockFile);
    int port = 0;
    if (std::sscanf(text.c_str(), "%d", &port) == 1 && probePort(port, kProbeLimit).answer == PortAnswer::thisProgram)
      return port;
    std::this_thread::sleep_for(kHandoverPoll);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = platform::commandLineArguments(argc, argv);
  if (!args) return failStart("无法读取命令行参数");
  const std::string programName = args->empty() ? "qintara" : args->front();
  ParsedOptions parsed = parseOptions(std::vector<std::string>(args->begin() + (args->empty() ? 0 : 1), args->end()));
  if (parsed.outcome == ParsedOptions::Outcome::help) return endStart(0, usageText(programName));
  if (parsed.outcome == ParsedOptions::Outcome::error) return endStart(2, parsed.message + "\n" + usageText(programName));
  const Options& options = parsed.options;

  platform::raiseOpenFileLimit();
  platform::limitHeapArenas();

  // Signals are blocked before any thread starts so that only the interrupt
  // watcher receives them.
  platform::onInterrupt(saveAndExit);

  auto ctx = std::make_unique<ServerContext>();
  ctx->random = std::make_unique<platform::SystemRandom>();
  ctx->defaultPin = defaultPinSetting();
  ctx->loadStats = LoadStats::fromEnvironment();
  const Status writable = initStorage(*ctx, chooseDataDir(options.dataDir));

  // One program per data folder: two would write over each other's class.
  platform::FileLock folderLock = platform::FileLock::take(dataLockPath(*ctx));
  if (folderLock.outcome() == platform::FileLock::Outcome::heldByAnother) {
    if (auto port = portOfHolder(dataLockPath(*ctx))) {
      print(strf("检测到服务已在端口 %d 运行，正在打开教师控制台...\n", *port));
      if (!options.noBrowser) openTeacherConsole(*port);
      return 0;
    }
    return endStart(2, std::string(kMsgFolderInUse) + "：" + pathToUtf8(ctx->dataDir) + "\n");
  }
  if (folderLock.outcome() == platform::FileLock::Outcome::locked) {
    removeLeftoverTemporaries(*ctx);
    removeDesktopLeftovers(*ctx);
  }
  ctx->teacherToken = randHex(*ctx->random, 16);

  // Accepting starts only with server.start(), once the class is loaded.
  asio::io_context io;
  RequestPools pools;
  http::Server server(io, buildRouter(*ctx), pools.handlers(), serverLimits(platform::openFileLimit()));
  const PortClaim claim = claimPort(server, options.port, kProbeLimit, ctx->dataDir);
  if (claim.kind == PortClaim::Kind::runningInstance) {
    print(strf("检测到服务已在端口 %d 运行，正在打开教师控制台...\n", claim.port));
    if (!options.noBrowser) openTeacherConsole(claim.port);
    return 0;
  }
  if (claim.kind == PortClaim::Kind::allTaken) return failStart(allPortsTakenMessage(options.port));
  ctx->port = claim.port;

  {
    StartupClass startup = loadActiveClass(*ctx, options.preset);
    ctx->startupNotice = std::move(startup.notice);
    // A start with -data beside a program on another folder says that this
    // one is a second program, with its own port and class.
    if (!claim.others.empty()) {
      const std::string note = otherFolderNote(claim.others.front(), ctx->port, pathToUtf8(ctx->dataDir));
      logLine(note);
      ctx->startupNotice += note;
    }
    StateLock locked(ctx->state);
    locked.game() = std::move(startup.game);
    refreshSeats(ctx->state);
  }
  folderLock.setText(std::to_string(ctx->port));
  ctx->ownAddresses = platform::lanIPv4Addresses();
  for (const auto& ip : ctx->ownAddresses) ctx->studentUrls.push_back(strf("http://%s:%d", ip.c_str(), ctx->port));

  runningContext = ctx.get();
  server.start();
  // The background tasks take the state lock, so they run on threads of
  // their own, never on a network thread. The broadcast tick has a thread to
  // itself: an autosave waits on the disk for hundreds of milliseconds with a
  // big class, and the views must not wait behind it.
  asio::io_context background;
  runEvery(background, std::chrono::seconds(5), [&ctx] { autosaveTick(*ctx); });
  runEvery(background, std::chrono::seconds(1), [&ctx] { timerWatcherTick(*ctx); });
  DisplayWhileScreens display;
  runEvery(background, std::chrono::seconds(1), [&ctx, &display] { display.follow(ctx->events.get().screenStreams()); });
  runEvery(background, std::chrono::seconds(5), [&ctx] { attendanceTick(*ctx, ctx->events.get()); });
  asio::io_context broadcasting;
  runEvery(broadcasting, std::chrono::milliseconds(200), [&ctx] { broadcastTick(*ctx, ctx->events.get()); });
  std::thread backgroundThread([&background] { background.run(); });
  std::thread broadcastThread([&broadcasting] { broadcasting.run(); });

  print(bannerText({ctx->port, ctx->studentUrls, pathToUtf8(ctx->dataDir), ctx->dataDirOnC}));
  if (!writable) warn(unwritableFolderWarning(writable.error()));
  if (!ctx->startupNotice.empty()) warn("  [!] " + ctx->startupNotice + "\n");

  if (!options.noBrowser) std::thread([port = ctx->port] { openTeacherConsole(port); }).detach();

  // A lesson must not be cut short by the teacher PC going to sleep.
  platform::SleepBlocker awake;
  std::vector<std::thread> threads;
  for (int i = 1; i < kServerThreads; ++i) threads.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : threads) t.join();
  background.stop();
  broadcasting.stop();
  backgroundThread.join();
  broadcastThread.join();
  logLine("服务意外停止");
  return 1;
}
