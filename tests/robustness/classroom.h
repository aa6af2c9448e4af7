// A lesson in progress for the robustness tests: a started class written
// straight into a data directory, its class file read back, and classroom
// load (students acting through /api/act, the teacher saving macro events
// through /api/teacher) with every answer timed.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/records.h"

namespace qintara::testing {

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr const char* kLessonClassID = "lesson";

// A fresh random seed, or QINTARA_TEST_SEED when set, printed so that a
// failing run can be repeated.
unsigned testSeed(const char* what);

// The login token of the CEO of company `index` (0-based) in the lesson.
std::string lessonToken(int index);

// Writes a class in its first period, stage 1, with `companies` one-person
// companies, and names it in active_class.txt.
void writeLessonClass(const std::filesystem::path& dataDir, int companies);

// The class file as the server last wrote it; nothing when it is missing or
// does not decode.
std::optional<Game> readLessonClass(const std::filesystem::path& dataDir);

// The audited operations of the lesson's companies, by index.
std::vector<int> companyOps(const Game& game, int companies);

// A request that was answered `ok`: when it left and when its answer came.
struct OkAnswer {
  SteadyTime sent;
  SteadyTime answered;
};

// Students of every company borrowing and repaying 1万 in turn, one request
// per company every 125 ms (the rate limit is 120 ms per company), and,
// when a teacher token is given, the teacher saving a new macro event every
// 40 ms. Runs from construction until stop().
class ClassroomLoad {
 public:
  ClassroomLoad(int port, int companies, std::string teacherToken, std::string eventPrefix);
  ~ClassroomLoad();
  ClassroomLoad(const ClassroomLoad&) = delete;
  ClassroomLoad& operator=(const ClassroomLoad&) = delete;

  void stop();

  // Valid after stop().
  const std::vector<std::vector<OkAnswer>>& okActions() const { return okActions_; }
  const std::vector<int>& sentActions() const { return sentActions_; }
  const std::vector<std::string>& sentEvents() const { return sentEvents_; }
  const std::vector<std::pair<std::string, OkAnswer>>& okEvents() const { return okEvents_; }

  // Actions of company `index` answered ok before `moment`.
  int okActionsBefore(int index, SteadyTime moment) const;
  // When the last teacher command that was answered ok was sent (its save
  // holds every action answered before that moment); the epoch when none.
  SteadyTime lastSavedCommandSent() const;

 private:
  void student(int index);
  void teacher();

  int port_;
  std::string teacherToken_;
  std::string eventPrefix_;
  std::atomic<bool> stop_{false};
  std::vector<std::vector<OkAnswer>> okActions_;
  std::vector<int> sentActions_;
  std::vector<std::string> sentEvents_;
  std::vector<std::pair<std::string, OkAnswer>> okEvents_;
  std::vector<std::thread> threads_;
};

}  // namespace qintara::testing
