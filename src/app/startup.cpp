/*
 * Brings the server up. serverLimits derives the connection ceiling and timeouts from the
 * open-file limit and environment settings. claimPort walks the start port and the next ten, using
 * probePort's loopback health request to tell apart this program on the same data folder, this
 * program on another folder and a foreign program before it binds a free port. endStart and
 * failStart print a fatal reason and hold the window open, and the other helpers build the banner
 * and console notes. runEvery keeps a shared Ticker alive through its own pending wait and
 * reschedules it with nextTickDue.
 */
#include "app/startup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/platform.h"
#include "base/json.h"
#include "base/logger.h"
#include "server/server_context.h"
#include "base/text.h"
#include "base/utf8_path.h"

namespace qintara {

namespace {

// A health answer is a few dozen bytes; anything much bigger is not ours.
constexpr uint64_t kProbeBodyLimit = 16 * 1024;
// claimPort tries startPort through startPort + kPortRange inclusive, eleven ports in all, and
// allPortsTakenMessage prints the same bounds.
constexpr int kPortRange = 10;  // the start port and the next ten

// A health answer of this program and version, with the data folder it
// names; nothing for any other answer.
std::optional<std::string> folderOfThisProgram(const std::string& body) {
  // A body that is not JSON, or not an object, is treated as another program. A key of the wrong
  // type makes keys.ok() false, which also rejects the answer.
  auto json = parseJSON(body);
  if (!json || !json->is_object()) return std::nullopt;
  std::string app, version, dataDir;
  OptionalKeys keys(*json);
  keys.read("app", app);
  keys.read("version", version);
  keys.read("dataDir", dataDir);
  // Name and version must both match exactly, so a different version of this program counts as
  // another program. A missing dataDir stays empty, and claimPort treats that as an unnamed
  // folder.
  if (!keys.ok() || app != kAppName || version != kAppVersion) return std::nullopt;
  return dataDir;
}

constexpr const char* kMsgOtherFolderFormat =
    "端口 %d 上已有另一个 Qintara 程序在使用数据目录 %s，本程序改用端口 %d 和自己的数据目录 %s。";
constexpr const char* kMsgDisplayKeptOn = "课堂大屏已连接：保持显示器常亮";
constexpr const char* kMsgDisplayReleased = "课堂大屏均已断开：显示器可按系统设置关闭";

// Descriptors the process needs beside its connections: the listening socket,
// the event loop's own, class and slot files being written, the log.
constexpr long kFileHeadroom = 64;
// The connection ceiling where the system sets no open-file limit.
constexpr long kCeilingWithoutFileLimit = 10000;
// This floor applies when a small open-file limit would leave the ceiling tiny or negative.
constexpr long kLowestCeiling = 16;

// A whole number above 0 from the environment variable, or nothing.
std::optional<long> positiveSetting(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // end must reach the terminator, so text such as "500ms" is rejected. Zero and negative values
  // are rejected too.
  if (*end != '\0' || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

http::ServerLimits serverLimits(std::optional<long> openFileLimit) {
  http::ServerLimits limits;
  const long reserve = limits.connections.loopbackReserve;
  // Example: an open-file limit of 1024 and a loopback reserve R give 1024 - 64 - R connections.
  // With no limit the fixed 10000 is used.
  const long ceiling = openFileLimit ? *openFileLimit - kFileHeadroom - reserve : kCeilingWithoutFileLimit;
  // The value is clamped into [16, INT32_MAX] before the cast. A limit below 64 + reserve
  // therefore cannot yield a negative count, and a huge limit cannot overflow int.
  limits.connections.total = static_cast<int>(std::clamp(ceiling, kLowestCeiling, long{INT32_MAX}));
  if (auto ms = positiveSetting("QINTARA_REQUEST_TIMEOUT_MS")) limits.requestTimeout = std::chrono::milliseconds(*ms);
  if (auto ms = positiveSetting("QINTARA_IDLE_TIMEOUT_MS")) limits.idleTimeout = std::chrono::milliseconds(*ms);
  // The environment can only lower the ceiling computed above, never raise it.
  if (auto total = positiveSetting("QINTARA_MAX_CONNECTIONS"))
    limits.connections.total = static_cast<int>(std::min(*total, long{limits.connections.total}));
  if (auto kib = positiveSetting("QINTARA_BODY_BUDGET_KB"))
    limits.bodyBudgetBytes = std::min(static_cast<size_t>(*kib), limits.bodyBudgetBytes / 1024) * 1024;
  return limits;
}

PortProbe probePort(int port, std::chrono::milliseconds limit) {
  // An out-of-range port is reported as nothing answering.
  if (port < 1 || port > 65535) return {};
  asio::io_context io;
  beast::tcp_stream stream(io);
  bhttp::request<bhttp::empty_body> req{bhttp::verb::get, "/api/health", 11};
  req.set(bhttp::field::host, strf("127.0.0.1:%d", port));
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(kProbeBodyLimit);
  beast::flat_buffer buffer(8 * 1024);
  bool complete = false;
  // One deadline on the stream covers connect, write and read together. When it passes, the
  // pending operation fails and io.run() returns.
  stream.expires_after(limit);
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<uint16_t>(port));
  // The handlers capture locals by reference. This holds because io.run() below drains every
  // handler before the function returns.
  stream.async_connect(endpoint, [&](beast::error_code ec) {
    if (ec) return;
    bhttp::async_write(stream, req, [&](beast::error_code writeError, size_t) {
      if (writeError) return;
      bhttp::async_read(stream, buffer, parser, [&](beast::error_code readError, size_t) {
        // end_of_stream also counts as complete, since a server may close the connection to end
        // the body.
        complete = !readError || readError == bhttp::error::end_of_stream;
      });
    });
  });
  io.run();
  // Any HTTP answer counts as a program on the port, whatever its status.
  if (!parser.is_header_done()) return {};
  // Only a fully read body is inspected. A truncated, oversize or non-matching body still reports
  // otherProgram.
  if (auto folder = complete ? folderOfThisProgram(parser.get().body()) : std::nullopt)
    return {PortAnswer::thisProgram, std::move(*folder)};
  return {PortAnswer::otherProgram, {}};
}

PortClaim claimPort(http::Server& server, int startPort, std::chrono::milliseconds probeLimit,
                    const std::filesystem::path& dataDir) {
  PortClaim claim;
  // 64-bit so that a start port near the top of int cannot overflow.
  for (int64_t port = startPort; port <= int64_t{startPort} + kPortRange; ++port) {
    // Near the top of the port range this skips ports past 65535, so the loop can end in allTaken.
    if (port < 0 || port > 65535) continue;
    const int p = static_cast<int>(port);
    PortProbe probe = probePort(p, probeLimit);
    switch (probe.answer) {
      case PortAnswer::thisProgram:
        // The folder comparison needs a named folder. An instance that names none is passed over
        // and recorded in others, just like one on another folder.
        if (!probe.dataDir.empty() && platform::sameFolder(pathFromUtf8(probe.dataDir), dataDir)) {
          claim.kind = PortClaim::Kind::runningInstance;
          claim.port = p;
          return claim;
        }
        logLine(strf("端口 %d 上的 Qintara 程序使用另一个数据目录（%s），尝试下一个端口", p,
                     probe.dataDir.empty() ? "未说明" : probe.dataDir.c_str()));
        // others keeps every instance passed over, even when a later port is then bound, so the
        // caller can print a note for each.
        claim.others.push_back({p, std::move(probe.dataDir)});
        continue;
      case PortAnswer::otherProgram:
        logLine(strf("端口 %d 已被其他程序使用，尝试下一个端口", p));
        continue;
      case PortAnswer::nothing:
        // Control reaches listen only when nothing answered HTTP. If listen fails, for example
        // because a non-HTTP program holds the port, the loop moves on to the next port.
        break;
    }
    if (auto bound = server.listen(p)) {
      claim.kind = PortClaim::Kind::listening;
      // The claimed port is the one listen reports, not p itself.
      claim.port = *bound;
      return claim;
    }
  }
  claim.kind = PortClaim::Kind::allTaken;
  return claim;
}

std::string allPortsTakenMessage(int startPort) {
  // Example: start 8080 prints 8080～8090. The long long casts keep the upper bound from
  // overflowing int.
  return strf("端口 %lld～%lld 均被占用", static_cast<long long>(startPort),
              static_cast<long long>(startPort) + kPortRange);
}

std::string otherFolderNote(const OtherFolder& other, int port, std::string_view dataDir) {
  // An unnamed folder is shown with a placeholder rather than as an empty string.
  return strf(kMsgOtherFolderFormat, other.port, other.dataDir.empty() ? "（未知）" : other.dataDir.c_str(), port,
              std::string(dataDir).c_str());
}

void DisplayWhileScreens::follow(int screenStreams) {
  const bool wanted = screenStreams > 0;
  // Only a change in the wanted state reaches the platform. Counts of 3 and then 2 do nothing on
  // the second call.
  if (wanted == on_) return;
  on_ = wanted;
  // on_ is set even when keepDisplayOn reports failure. Nothing is logged then, and a later call
  // with the same wanted state does nothing.
  if (platform::keepDisplayOn(wanted)) logLine(wanted ? kMsgDisplayKeptOn : kMsgDisplayReleased);
}

int endStart(int status, std::string_view text) {
  platform::writeConsole(platform::ConsoleStream::error, text);
  platform::holdConsoleOpen(kPressEnterToExit);
  return status;
}

int failStart(std::string_view reason) {
  const std::string message = "启动失败：" + std::string(reason);
  if (logFileOpen()) logLine(message);  // otherwise the log is the console itself
  return endStart(1, message + "\n");
}

std::chrono::steady_clock::time_point nextTickDue(std::chrono::steady_clock::time_point due,
                                                  std::chrono::milliseconds interval,
                                                  std::chrono::steady_clock::time_point now) {
  const std::chrono::steady_clock::duration step = interval;
  // A zero step would divide by zero in the overrun branch, so any interval of zero or less is due
  // at once.
  if (step <= std::chrono::steady_clock::duration::zero()) return now;
  const auto next = due + step;
  // Example: due 100 ms, step 30 ms, now 175 ms. 130 is not after now, so the result is 100 + (75
  // / 30) * 30 = 160. That tick runs at once, and the one after it is due at 190.
  if (next > now) return next;
  // Overran: the last due time not after now, so the tick runs at once and
  // the one after it is back on the schedule; the ticks missed in between
  // are dropped, not run in a burst.
  return due + ((now - due) / step) * step;
}

void runEvery(asio::io_context& io, std::chrono::milliseconds interval, std::function<void()> task) {
  struct Ticker : std::enable_shared_from_this<Ticker> {
    Ticker(asio::io_context& io, std::chrono::milliseconds interval, std::function<void()> task)
        : timer(io), interval(interval), task(std::move(task)) {}
    void arm(std::chrono::steady_clock::time_point due) {
      timer.expires_at(due);
      // The handler's captured shared_ptr is the Ticker's only owner once runEvery returns. When
      // the wait ends with an error, such as a cancellation, the handler returns without re-arming
      // and the Ticker is freed.
      timer.async_wait([self = shared_from_this(), due](beast::error_code ec) {
        if (ec) return;
        self->task();
        // The next tick is computed from the due time, not from now, so the task's running time
        // does not drift the schedule.
        self->arm(nextTickDue(due, self->interval, std::chrono::steady_clock::now()));
      });
    }
    asio::steady_timer timer;
    std::chrono::milliseconds interval;
    std::function<void()> task;
  };
  // The first call is due one interval after start, not at once. The temporary shared_ptr dies at
  // the end of this statement, which leaves the pending wait as the only owner.
  std::make_shared<Ticker>(io, interval, std::move(task))->arm(std::chrono::steady_clock::now() + interval);
}

std::string unwritableFolderWarning(std::string_view reason) {
  return strf("  [!] 数据目录不可写：%s，本节课的数据将无法保存！请用 -data 指定可写目录，例如 D:\\erp_data\n",
              std::string(reason).c_str());
}

std::string bannerText(const BannerInfo& info) {
  const std::string rule(64, '=');
  std::string out;
  out += rule + "\n";
  out += strf("  %s %s\n", kAppName, kAppVersion);
  out += rule + "\n";
  out += strf("  Teacher Console : http://127.0.0.1:%d/teacher\n", info.port);
  out += strf("  Big Screen View : http://127.0.0.1:%d/screen\n", info.port);
  // The banner gets one line per student URL, and none when the list is empty.
  for (const auto& url : info.studentUrls) out += strf("  Student LAN URL : %s\n", url.c_str());
  out += strf("  Data Directory  : %s\n", info.dataDir.c_str());
  if (info.dataDirOnC)
    out += "  [!] WARNING: Data dir is on C: drive. If restore-card is enabled, use -data D:\\erp_data\n";
  out += "  Press Ctrl+C to save and exit safely. Do NOT close during class.\n";
  out += rule + "\n";
  return out;
}

}  // namespace qintara
