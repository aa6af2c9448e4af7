// Everything the request handlers and background tasks share: the game state,
// the process-wide values set once at start-up and the process-wide objects of
// the modules (caches, throttles, the event hub). Nothing of the kind lives in
// a global, so every context, a test's too, has its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "server/context_part.h"
#include "server/load_stats.h"
#include "base/random.h"
#include "server/registration_limits.h"
#include "server/server_state.h"

namespace qintara {

inline constexpr const char* kAppName = "局域网Qintara教学仿真软件";
inline constexpr const char* kAppVersion = "V2.0";

class EventHub;        // sse/subscribers.h
struct StorageState;   // storage/storage.cpp

struct ServerContext {
  ServerState state;
  std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();  // tests put a ManualClock here
  std::unique_ptr<RandomSource> random;

  // Set once before serving starts, read-only afterwards.
  std::string teacherToken;               // 32 hex characters, per process run
  int port = 0;                           // the port actually bound
  std::vector<std::string> studentUrls;   // "http://<lan ip>:<port>", may be empty
  std::vector<std::string> ownAddresses;  // the machine's LAN addresses, as in studentUrls
  std::string defaultPin = "5068";        // default four-digit PIN (setting)
  std::filesystem::path dataDir;          // as chosen at start-up, not made absolute
  bool dataDirOnC = false;
  // Why the start-up class is not the one saved last (a class file that could
  // not be read, and where it was kept); empty when it is.
  std::string startupNotice;
  std::unique_ptr<LoadStats> loadStats;   // benchmark figures; null unless asked for

  // Made on first use by their modules.
  ContextPart<StorageState> storage;       // save numbering and file caches
  ContextPart<EventHub> events;            // the open event streams

  // Per-address and per-seat counts of the registration route; they keep
  // their own lock and may be used with or without the state lock.
  RegistrationLimits registrationLimits;

  // The first student address, or the loopback address when there is none.
  std::string primaryStudentUrl() const;
};

}  // namespace qintara
