/*
 * Puts a classroom's load on a running server and records what it answered. Each company gets a
 * student thread that alternates borrow and repay actions. An optional teacher thread saves a new
 * custom event on its own cadence. Every successful answer is stored with its send and answer
 * times, so tests can count what was answered before a given moment. The helpers write a lesson
 * class whose CEOs carry predictable tokens, read it back and map ops per company. Threads start
 * in the constructor, and stop, also run by the destructor, sets the flag and joins them; the
 * records are read without locking.
 */
#include "robustness/classroom.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "engine/new_game.h"
#include "support/live_server.h"
#include "base/json.h"
#include "game/records_json.h"

namespace qintara::testing {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Waits are measured from each send, so a slow answer eats into the interval instead of adding to
// it.
constexpr auto kActionEvery = 125ms;
constexpr auto kCommandEvery = 40ms;

HttpOptions loadOptions() {
  HttpOptions options;
  options.timeout = 3000ms;
  return options;
}

// A reply that is not a JSON object, or lacks "ok", counts as a failure.
bool answeredOk(const HttpResult& result) {
  Json reply = result.json();
  return reply.is_object() && reply.value("ok", false);
}

}  // namespace

// Reads QINTARA_TEST_SEED as a decimal number, or otherwise draws a seed from random_device. The
// seed is printed so a failing run can be repeated by setting the variable.
unsigned testSeed(const char* what) {
  const char* fixed = std::getenv("QINTARA_TEST_SEED");
  const unsigned seed = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
  std::cout << "[ robustness ] " << what << " from seed " << seed << " (QINTARA_TEST_SEED)\n";
  return seed;
}

// Tokens depend only on the index, so the student threads and companyOps find each company without
// reading the class file.
std::string lessonToken(int index) { return "lesson-token-" + std::to_string(index); }

// Each company is registered at stage 1 with a CEO whose token is lessonToken(i). The class is
// written as the active class, in year 1, half 1.
void writeLessonClass(const fs::path& dataDir, int companies) {
  Game g = newGame(kLessonClassID, "压力测试班", "simple");
  g.year = 1;
  g.half = 1;
  for (int i = 0; i < companies; ++i) {
    Company c = newCompany(g.nextId++, CompanyMode::kSolo, "企业" + std::to_string(i), "", g.rules);
    c.registered = true;
    c.stage = 1;
    Member m;
    m.role = Role::kCEO;
    m.name = "学生" + std::to_string(i);
    m.pin = "2468";
    m.token = lessonToken(i);
    c.members[Role::kCEO] = m;
    g.companies.push_back(c);
  }
  fs::create_directories(dataDir / "classes");
  std::ofstream(dataDir / "classes" / (std::string(kLessonClassID) + ".json")) << toIndentedJSONText(Json(g));
  std::ofstream(dataDir / "active_class.txt") << kLessonClassID;
}

// Returns nullopt when the file is missing or does not decode as a Game.
std::optional<Game> readLessonClass(const fs::path& dataDir) {
  std::ifstream in(dataDir / "classes" / (std::string(kLessonClassID) + ".json"), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto game = decodeRecordText<Game>(text.str());
  if (!game) return std::nullopt;
  return std::move(*game);
}

// ops[i] stays -1 when no company's CEO carries token i.
std::vector<int> companyOps(const Game& game, int companies) {
  std::vector<int> ops(companies, -1);
  for (const Company& c : game.companies)
    for (int i = 0; i < companies; ++i)
      if (c.members.count(Role::kCEO) && c.members.at(Role::kCEO).token == lessonToken(i)) ops[i] = c.ops;
  return ops;
}

ClassroomLoad::ClassroomLoad(int port, int companies, std::string teacherToken, std::string eventPrefix)
    : port_(port),
      teacherToken_(std::move(teacherToken)),
      eventPrefix_(std::move(eventPrefix)),
      okActions_(companies),
      sentActions_(companies, 0) {
  // okActions_ and sentActions_ are sized before any thread starts, so each student touches only
  // its own slot.
  for (int i = 0; i < companies; ++i) threads_.emplace_back([this, i] { student(i); });
  // The teacher thread runs only when a teacher token was given.
  if (!teacherToken_.empty()) threads_.emplace_back([this] { teacher(); });
}

ClassroomLoad::~ClassroomLoad() { stop(); }

void ClassroomLoad::stop() {
  // Loops see the flag after their current request and sleep, so a join can wait up to a timeout
  // plus one interval. The joinable check makes a second call harmless.
  stop_ = true;
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void ClassroomLoad::student(int index) {
  // The action flips only after an OK answer, so a failed borrow is retried as a borrow and
  // borrows and repays stay paired.
  bool borrowNext = true;
  while (!stop_) {
    Json request = {{"token", lessonToken(index)}, {"action", borrowNext ? "borrow_short" : "repay_short"}, {"n", 1}};
    const SteadyTime sent = std::chrono::steady_clock::now();
    // Counted before sending, so the count includes requests that failed or timed out.
    ++sentActions_[index];
    HttpResult result = httpRequest(port_, "POST", "/api/act", toJSONText(request), loadOptions());
    if (answeredOk(result)) {
      okActions_[index].push_back({sent, std::chrono::steady_clock::now()});
      borrowNext = !borrowNext;
    }
    std::this_thread::sleep_until(sent + kActionEvery);
  }
}

void ClassroomLoad::teacher() {
  HttpOptions options = loadOptions();
  options.headers["X-CSRF-Token"] = teacherToken_;
  for (int k = 0; !stop_; ++k) {
    const std::string id = eventPrefix_ + std::to_string(k);
    Json command = {{"cmd", "save_custom_event"},
                    {"event", {{"id", id}, {"name", "演练" + std::to_string(k)}, {"kind", "r1_price"}, {"delta", 0}}}};
    const SteadyTime sent = std::chrono::steady_clock::now();
    // Every id is recorded before sending, but okEvents_ only gets those the server answered OK.
    sentEvents_.push_back(id);
    HttpResult result = httpRequest(port_, "POST", "/api/teacher", toJSONText(command), options);
    if (answeredOk(result)) okEvents_.push_back({id, {sent, std::chrono::steady_clock::now()}});
    std::this_thread::sleep_until(sent + kCommandEvery);
  }
}

// Compares answer times, not send times, and counts only those strictly before moment.
int ClassroomLoad::okActionsBefore(int index, SteadyTime moment) const {
  int count = 0;
  for (const OkAnswer& a : okActions_[index])
    if (a.answered < moment) ++count;
  return count;
}

SteadyTime ClassroomLoad::lastSavedCommandSent() const {
  // With no saved event this returns a default SteadyTime, the clock's epoch.
  return okEvents_.empty() ? SteadyTime{} : okEvents_.back().second.sent;
}

}  // namespace qintara::testing
