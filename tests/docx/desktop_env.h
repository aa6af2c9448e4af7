// Test helper: a home folder of its own (with or without a Desktop folder), a
// data directory and a server context whose clock stands still.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/live_server.h"
#include "server/server_context.h"

namespace qintara::testing {

inline std::filesystem::path utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

class DesktopEnv {
 public:
  explicit DesktopEnv(bool withDesktop) {
    if (const char* home = std::getenv("HOME")) oldHome_ = home;
    setenv("HOME", dir_.path().c_str(), 1);
    if (withDesktop) std::filesystem::create_directories(desktop());
    std::filesystem::create_directories(dir_.path() / "data");
    ctx.clock = std::make_unique<ManualClock>();
    ctx.port = 8086;
    ctx.dataDir = dir_.path() / "data";
  }
  ~DesktopEnv() {
    if (oldHome_) {
      setenv("HOME", oldHome_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  DesktopEnv(const DesktopEnv&) = delete;
  DesktopEnv& operator=(const DesktopEnv&) = delete;

  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path desktop() const { return dir_.path() / "Desktop"; }

  ServerContext ctx;

 private:
  TempDir dir_;
  std::optional<std::string> oldHome_;
};

}  // namespace qintara::testing
