/*
 * Gives every fuzz harness one shared world per process: world() builds it once, and resetWorld
 * puts back the started class, the clock, the random stream and empty class folders before each
 * input. The harness then drives the context and calls viewAndSerialize with the state lock held.
 * The World's clock pointer and ctx.clock are the same ManualClock, so advancing one moves the
 * server's time. ctx.random is always a RepeatableRandom, which the reset restarts.
 */
#include "world.h"

#include <cstdlib>
#include <filesystem>

#include "engine/new_game.h"
#include "platform/pin_hash.h"
#include "sse/views.h"
#include "storage/class_text.h"
#include "storage/storage.h"
#include "base/json.h"
#include "base/logger.h"
#include "game/records_json.h"

namespace qintara::fuzz {
namespace fs = std::filesystem;
namespace {

// Unix nanoseconds the clock starts at and returns to on every reset.
constexpr int64_t kStartNanos = 1'700'000'000'000'000'000;

// A repeatable stream of bytes (xorshift64*), restarted for every input so
// that a crash replays exactly.
class RepeatableRandom final : public RandomSource {
 public:
  // Each byte steps the xorshift state and keeps the top 8 bits of the state times the multiplier.
  std::vector<uint8_t> bytes(size_t n) override {
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
      state_ ^= state_ >> 12;
      state_ ^= state_ << 25;
      state_ ^= state_ >> 27;
      b = static_cast<uint8_t>((state_ * 0x2545F4914F6CDD1DULL) >> 56);
    }
    return out;
  }
  // Same seed as the initial state, so a restarted stream matches a fresh process's stream.
  void restart() { state_ = 0x9E3779B97F4A7C15ULL; }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Valid only because world() installs a RepeatableRandom in ctx.random; any other source there
// would make this cast undefined.
RepeatableRandom& repeatableRandom(World& w) { return static_cast<RepeatableRandom&>(*w.ctx.random); }

// Takes an already hashed pin; the student id follows the role, so "CFO" gives "S-CFO".
Member member(const char* role, const char* name, const char* token, const std::string& pinHash) {
  Member m;
  m.role = enumOf<Role>(role);
  m.name = name;
  m.studentId = std::string("S-") + role;
  m.pin = pinHash;
  m.token = token;
  return m;
}

Game startedClass(RandomSource& random) {
  // Hashed once, during the reset inside world(), so later resets draw no random bytes for it and
  // the restarted stream reaches the harness unconsumed.
  static const std::string pinHash = hashPin("2468", random);
  Game g = newGame("fuzz", "模糊测试班", "simple");
  g.year = 1;
  g.half = 1;
  Company solo = newCompany(g.nextId++, CompanyMode::kSolo, "独资", "", g.rules);
  solo.registered = true;
  solo.stage = 1;
  solo.members[Role::kCEO] = member("CEO", "甲", kSoloToken, pinHash);
  g.companies.push_back(solo);
  Company trio = newCompany(g.nextId++, CompanyMode::kTrio, "三人行", "", g.rules);
  trio.registered = true;
  trio.inviteCode = "4321";
  trio.stage = 2;
  trio.members[Role::kCEO] = member("CEO", "乙", kCeoToken, pinHash);
  trio.members[Role::kCFO] = member("CFO", "丙", kCfoToken, pinHash);
  trio.members[Role::kCMO] = member("CMO", "丁", kCmoToken, pinHash);
  g.companies.push_back(trio);
  return g;
}

fs::path memoryFolder() {
  // The process id keeps parallel fuzz processes out of each other's folders; the exit handler
  // recomputes the same path.
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / ("qintara-fuzz-" + std::to_string(::getpid()));
}

}  // namespace

World& world() {
  static World* w = [] {
    auto* created = new World;
    auto manual = std::make_unique<ManualClock>(kStartNanos);
    // Pointer taken before the move, so it aliases the clock that ctx.clock owns.
    created->clock = manual.get();
    created->ctx.clock = std::move(manual);
    created->ctx.random = std::make_unique<RepeatableRandom>();
    created->ctx.defaultPin = "5068";
    created->ctx.teacherToken = std::string(32, 'a');
    const fs::path folder = memoryFolder();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(memoryFolder(), ignored);
    });
    // Documents the teacher exports go to the desktop in the home folder.
    ::setenv("HOME", folder.c_str(), 1);
    initStorage(created->ctx, folder / "data");
    setLogFile(std::fopen("/dev/null", "w"));
    resetWorld(*created);
    return created;
  }();
  return *w;
}

void resetWorld(World& w) {
  std::error_code ec;
  for (const char* sub : {"classes", "slots"}) {
    fs::remove_all(w.ctx.dataDir / sub, ec);
    fs::create_directories(w.ctx.dataDir / sub, ec);
  }
  w.clock->setUnixNanos(kStartNanos);
  repeatableRandom(w).restart();
  w.ctx.registrationLimits.clear();
  StateLock locked(w.ctx.state);
  locked.game() = startedClass(*w.ctx.random);
  refreshSeats(w.ctx.state);
  // Cleared so a broadcast or save marked by the previous input does not carry into the next one.
  w.ctx.state.broadcastPending = false;
  w.ctx.state.savePending = false;
}

http::Incoming postRequest(std::string_view body) {
  http::Incoming in;
  in.msg.method(bhttp::verb::post);
  in.msg.target("/api/act");
  in.msg.body() = std::string(body);
  // Every body arrives from the local address on the same target, whichever endpoint the harness
  // then dispatches to.
  in.peer = asio::ip::make_address("127.0.0.1");
  return in;
}

void viewAndSerialize(World& w) {
  GameUnderLock live = GameUnderLock::of(w.ctx.state);
  Game& game = live.game();
  // The solo token counts one connection and the CEO token two; other members count none.
  OnlineCounts online{{kSoloToken, 1}, {kCeoToken, 2}};
  ViewCache viewCache(0);  // encoded on this thread
  ViewBatch views(w.ctx, game, w.ctx.state.seats, online, viewCache, StudentBoard::Clock::now());
  views.request(StreamRole::teacher, "");
  views.request(StreamRole::screen, "");
  views.request(StreamRole::student, "");
  for (const Company& c : game.companies)
    for (const auto& [seat, m] : c.members) views.request(StreamRole::student, m.token);
  EncodedViews encoded;
  views.encode(encoded);
  // The class file round trip: what a save writes must load again, and the
  // direct record writer writes what the Json tree writer does.
  const std::string text = toIndentedJSONText(game);
  if (text != toIndentedJSONText(Json(game))) std::abort();
  // A save writes the text from its cache of company texts.
  ClassTextCache cache;
  if (cache.classText(copyForSave(game)) != text) std::abort();
  if (!decodeRecordText<Game>(text)) std::abort();
}

}  // namespace qintara::fuzz
