// Start-up of the classroom server: options, data directory, single-instance
// probe, the start-up class, the listening port, routes, background tasks and
// the banner; then serving until Ctrl+C saves the class and ends the process.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/options.h"
#include "app/startup.h"
#include "engine/timer_watcher.h"
#include "handlers/routes.h"
#include "platform/pin_hash.h"
#include "platform/platform.h"
#include "sse/broadcaster.h"
#include "storage/storage.h"
#include "types/logger.h"
#include "types/text.h"

using namespace qintara;

namespace {

constexpr int kServerThreads = 4;

// Set by the main thread once the class is loaded, read by the interrupt
// watcher thread.
std::atomic<ServerContext*> runningContext{nullptr};

// Ctrl+C or a termination request: save under the state lock, then end.
// The lock stays held, so no request changes the class after the save, and
// the process ends without running static destructors, which the server
// threads, still running, may be using.
void saveAndExit() {
  std::fputs("\n正在保存课堂存档并安全退出...\n", stdout);
  std::fflush(stdout);
  if (ServerContext* ctx = runningContext.load()) {
    ctx->state.lock.lock();
    save(*ctx);
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

std::filesystem::path chooseDataDir(const std::string& option) {
  if (!option.empty()) return option;
  if (auto exe = platform::executablePath()) return exe->parent_path() / "data";
  return "data";
}

std::string defaultPinSetting() {
  const char* value = std::getenv("QINTARA_DEFAULT_PIN");
  if (value && isPlainPin(value)) return value;
  return "5068";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParsedOptions parsed = parseOptions(args);
  if (parsed.outcome != ParsedOptions::Outcome::run) {
    if (parsed.outcome == ParsedOptions::Outcome::error) std::cerr << parsed.message << "\n";
    std::cerr << usageText(argc > 0 ? argv[0] : "qintara");
    return parsed.outcome == ParsedOptions::Outcome::help ? 0 : 2;
  }
  const Options& options = parsed.options;

  platform::setConsoleUtf8();
  platform::raiseOpenFileLimit();

  // Signals are blocked before any thread starts so that only the interrupt
  // watcher receives them.
  platform::onInterrupt(saveAndExit);

  auto ctx = std::make_unique<ServerContext>();
  ctx->clock = std::make_unique<SystemClock>();
  ctx->random = std::make_unique<platform::SystemRandom>();
  ctx->defaultPin = defaultPinSetting();
  initStorage(*ctx, chooseDataDir(options.dataDir));

  if (probeRunningInstance(options.port, std::chrono::milliseconds(300))) {
    std::cout << strf("检测到服务已在端口 %d 运行，正在打开教师控制台...\n", options.port) << std::flush;
    if (!options.noBrowser) platform::openBrowser(strf("http://127.0.0.1:%d/teacher", options.port));
    return 0;
  }

  ctx->teacherToken = randHex(*ctx->random, 16);
  ctx->state.game = std::make_unique<Game>(loadActiveClass(*ctx, options.preset));

  const auto lanAddresses = platform::lanIPv4Addresses();
  ctx->ownAddresses = lanAddresses;

  asio::io_context io;
  http::Server server(io, buildRouter(*ctx), serverLimits(platform::openFileLimit()));
  auto port = server.tryListen(options.port);
  if (!port) {
    logLine(strf("启动失败：%s", port.error().c_str()));
    return 1;
  }
  ctx->port = *port;
  for (const auto& ip : lanAddresses) ctx->studentUrls.push_back(strf("http://%s:%d", ip.c_str(), *port));

  runningContext = ctx.get();
  server.start();
  runEvery(io, std::chrono::seconds(5), [&ctx] { autosaveTick(*ctx); });
  runEvery(io, std::chrono::milliseconds(200), [&ctx] { broadcastTick(*ctx, processEventHub()); });
  runEvery(io, std::chrono::seconds(1), [&ctx] { timerWatcherTick(*ctx); });

  BannerInfo banner{ctx->port, ctx->studentUrls, ctx->dataDir.string(), ctx->dataDirOnC};
  std::cout << bannerText(banner) << std::flush;

  if (!options.noBrowser) {
    std::thread([url = strf("http://127.0.0.1:%d/teacher", ctx->port)] { platform::openBrowser(url); }).detach();
  }

  std::vector<std::thread> threads;
  for (int i = 1; i < kServerThreads; ++i) threads.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : threads) t.join();
  logLine("服务意外停止");
  return 1;
}
