// Request bodies through the same functions the HTTP handlers use: the
// request reader, then the registration, student action or teacher command
// dispatch against a started class. One input is a short session: each line
// is one request, its first byte choosing the endpoint (R register, S act,
// T teacher) and the rest being the body. The clock moves 200 ms between
// requests, past the per-company rate limit. After the session every view is
// built and the class is written and read back, as the server would next.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "handlers/http_common.h"
#include "handlers/student/frame.h"
#include "handlers/student/registration.h"
#include "handlers/teacher/frame.h"
#include "world.h"

namespace qintara::fuzz {
namespace {

constexpr int kMaxRequests = 24;
// Registrations come from another computer of the room, so the per-address
// limits take part.
constexpr const char* kPeer = "192.0.2.7";

void runOne(World& w, char endpoint, std::string_view body) {
  auto json = readJSON(postRequest(body));
  if (!json) return;
  ServerContext& ctx = w.ctx;
  if (endpoint == 'R') {
    auto request = decodeRegisterRequest(*json);
    if (!request) return;
    StateLock locked(ctx.state);
    RegistrationEnv env{*ctx.clock, *ctx.random, ctx.defaultPin, ctx.registrationLimits, kPeer, false};
    if (registerStudent(locked.game(), *request, env).ok) {
      markChanged(ctx.state);
      refreshSeats(ctx.state);
    }
  } else if (endpoint == 'S') {
    auto request = decodeActionRequest(*json);
    if (!request) return;
    StateLock locked(ctx.state);
    if (runStudentAction(locked.game(), *ctx.state.seats, *request, *ctx.clock).changed) markChanged(ctx.state);
  } else if (endpoint == 'T') {
    auto command = decodeTeacherCommand(*json);
    if (!command) return;
    runTeacherCommand(ctx, std::move(*command));  // takes the state lock itself
  }
}

}  // namespace
}  // namespace qintara::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qintara::fuzz;
  World& w = world();
  resetWorld(w);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < kMaxRequests && !input.empty(); ++n) {
    const size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.empty()) continue;
    runOne(w, line.front(), line.substr(1));
    w.clock->advanceMillis(200);
  }
  qintara::StateLock locked(w.ctx.state);
  viewAndSerialize(w);
  return 0;
}
