// The lessons of a course: a day becomes a lesson when a student is online;
// each student is noted once a day, by student number
// or by name and company; the periods played are listed as they come; AI
// members never count; a second day is a second lesson.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "engine/engine_fixture.h"
#include "engine/lessons.h"

namespace qintara {
namespace {

struct LessonsTest : ::testing::Test {
  EngineFixture f;
  void SetUp() override {
    f.add("星光");
    f.add("机器人", true);
    f.co(1).members[Role::kCEO].token = "tok-star";
    f.co(1).members[Role::kCEO].studentId = "2024001";
    f.co(1).members[Role::kCFO] = Member{Role::kCFO, "钱七", "", "", "tok-qian", 0, {}};
    f.co(2).members[Role::kCEO].token = "tok-ai";
  }
  bool note(const char* date, std::unordered_set<std::string> online) { return noteLesson(f.game, date, online); }
};

TEST_F(LessonsTest, ADayWithNoStudentOnlineIsNoLesson) {
  EXPECT_FALSE(note("2026-03-05", {}));
  f.game.year = 1;
  f.game.half = 1;
  EXPECT_FALSE(note("2026-03-05", {})) << "the teacher alone, with the class in play";
  EXPECT_FALSE(note("2026-03-05", {"tok-ai", "tok-unknown"})) << "AI members and stray tokens are nobody";
  EXPECT_TRUE(f.game.lessons.empty());
}

TEST_F(LessonsTest, StudentsAreNotedOnceADayAndPeriodsAsTheyArePlayed) {
  EXPECT_TRUE(note("2026-03-05", {"tok-star"}));
  EXPECT_FALSE(note("2026-03-05", {"tok-star"})) << "nothing new";
  f.game.year = 1;
  f.game.half = 1;
  EXPECT_TRUE(note("2026-03-05", {"tok-star", "tok-qian"}));
  f.game.year = 2;
  EXPECT_TRUE(note("2026-03-05", {}));
  EXPECT_FALSE(note("2026-03-05", {"tok-qian"}));
  ASSERT_EQ(f.game.lessons.size(), 1u);
  EXPECT_EQ(f.game.lessons[0], (Lesson{"2026-03-05", {"第1年", "第2年"}, {"2024001", "钱七@星光"}}));

  // The next day is the next lesson; a period still in play counts there too.
  EXPECT_TRUE(note("2026-03-12", {"tok-qian"}));
  ASSERT_EQ(f.game.lessons.size(), 2u);
  EXPECT_EQ(f.game.lessons[1], (Lesson{"2026-03-12", {"第2年"}, {"钱七@星光"}}));
}

TEST_F(LessonsTest, TheCourseGoesOverToTheGameThatReplacesIt) {
  ASSERT_TRUE(note("2026-03-05", {"tok-star"}));
  f.game.gradeWeights = GradeWeights{50, 10, 10, 20, 10};
  f.game.timeline.push_back(ClassEvent{"2026-03-05 10:00:00", "已进入 第1年"});
  f.game.peerRatings.push_back(PeerRating{1, Role::kCEO, Role::kCFO, 4});
  Game next = newGame("t", "测试班", "simple");
  carryCourse(f.game, next);
  EXPECT_EQ(next.lessons, f.game.lessons);
  EXPECT_EQ(next.timeline, f.game.timeline);
  EXPECT_EQ(next.gradeWeights, f.game.gradeWeights);
  EXPECT_TRUE(next.peerRatings.empty()) << "ratings stay with the companies they were given in";
}

}  // namespace
}  // namespace qintara
