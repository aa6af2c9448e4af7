// The small world every harness runs in: a server context whose clock moves
// only when told and whose random bytes repeat from run to run, class
// folders in memory (/dev/shm when present), and a started class with a
// one-person company and a three-person company.
#pragma once

#include <string>
#include <string_view>

#include "http/server.h"
#include "base/clock.h"
#include "server/server_context.h"

namespace qintara::fuzz {

inline constexpr const char* kSoloToken = "tok-solo";
inline constexpr const char* kCeoToken = "tok-ceo";
inline constexpr const char* kCfoToken = "tok-cfo";
inline constexpr const char* kCmoToken = "tok-cmo";

struct World {
  ServerContext ctx;
  ManualClock* clock = nullptr;
};

// The world of this process, set up on first use.
World& world();
// Puts the world back as it was: the started class, empty class folders,
// the clock at its start and the random bytes at their start.
void resetWorld(World& w);
// A POST request carrying the bytes as its body, as the HTTP server hands it
// to a handler.
http::Incoming postRequest(std::string_view body);
// Builds every view of the current game, as the broadcaster does after a
// change, and checks that what a save would write loads again. The caller
// holds the state lock.
void viewAndSerialize(World& w) REQUIRES(w.ctx.state.mutex);

}  // namespace qintara::fuzz
