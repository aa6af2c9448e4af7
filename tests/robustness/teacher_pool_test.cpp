// The teacher's requests run on threads of their own: while the teacher's
// commands wait on the disk (a big class's file and its slots, each flushed),
// the students' actions are answered at once instead of queueing behind them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "robustness/classroom.h"
#include "support/live_server.h"

namespace qintara::testing {
namespace {

using namespace std::chrono_literals;

TEST(TeacherPool, StudentsAreAnsweredWhileTeacherCommandsWaitOnTheDisk) {
  // Each slot saved writes the class file and the slots file, which holds
  // every slot saved before: the commands take longer and longer.
  constexpr int kCompanies = 300;
  constexpr int kCommands = 16;
  constexpr int kStudents = 6;
  TempDir dir;
  writeLessonClass(dir.path(), kCompanies);
  LiveServer server(LiveServer::Config{{}, {}, dir.path()});
  HttpOptions teacherOptions;
  teacherOptions.headers["X-CSRF-Token"] = server.teacherToken();
  teacherOptions.timeout = 120s;

  std::atomic<int> commandsAnswered{0};
  std::atomic<int> commandsOk{0};
  std::vector<std::thread> teacher;
  for (int i = 0; i < kCommands; ++i) {
    teacher.emplace_back([&, i] {
      const Json command = {{"cmd", "save_slot"}, {"text", "存档" + std::to_string(i)}};
      const Json reply = server.post("/api/teacher", command, teacherOptions).json();
      commandsOk += reply.is_object() && reply.value("ok", false);
      ++commandsAnswered;
    });
  }
  // The students act once the teacher's commands are under way: the first
  // is answered and the others are running or waiting their turn.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (commandsAnswered == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_GT(commandsAnswered, 0);

  std::vector<int> answeredAfterCommands(kStudents, -1);
  std::vector<HttpResult> studentReplies(kStudents);
  std::vector<std::thread> students;
  for (int i = 0; i < kStudents; ++i) {
    students.emplace_back([&, i] {
      const Json request = {{"token", lessonToken(i)}, {"action", "borrow_short"}, {"n", 1}};
      studentReplies[i] = server.post("/api/act", request);
      answeredAfterCommands[i] = commandsAnswered;
    });
  }
  for (auto& t : students) t.join();
  for (auto& t : teacher) t.join();

  EXPECT_EQ(commandsOk, kCommands);
  for (int i = 0; i < kStudents; ++i) {
    const Json reply = studentReplies[i].json();
    EXPECT_TRUE(reply.is_object() && reply.value("ok", false)) << "student " << i << ": " << studentReplies[i].body;
    // Queued behind the commands, an action would wait for most of them.
    EXPECT_LT(answeredAfterCommands[i], kCommands / 2) << "student " << i << " waited for the teacher's commands";
  }
}

}  // namespace
}  // namespace qintara::testing
