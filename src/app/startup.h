// Start-up pieces that touch the network and the console: the probe for a
// running instance, periodic background tasks and the banner.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/asio.h"
#include "http/server.h"

namespace qintara {

// Whether any HTTP answer arrives from http://127.0.0.1:<port>/api/health
// within the time limit (the whole request).
bool probeRunningInstance(int port, std::chrono::milliseconds limit);

// Calls task every interval on the io_context until it stops.
void runEvery(asio::io_context& io, std::chrono::milliseconds interval, std::function<void()> task);

// The server's limits: the classroom defaults, with a connection ceiling
// kept below the process's open-file limit (room stays for class files, the
// log and the teacher machine's reserve). Tests shorten or lower them with
// the environment variables QINTARA_REQUEST_TIMEOUT_MS,
// QINTARA_IDLE_TIMEOUT_MS and QINTARA_MAX_CONNECTIONS (whole numbers above 0).
http::ServerLimits serverLimits(std::optional<long> openFileLimit);

struct BannerInfo {
  int port = 0;
  std::vector<std::string> studentUrls;
  std::string dataDir;
  bool dataDirOnC = false;
};
std::string bannerText(const BannerInfo& info);

}  // namespace qintara
