// The lessons of a course: on each day the class is played, who was online
// and which periods were played. A lesson is the local calendar day; the
// class's grade book counts a student present at a lesson when one of the
// student's pages was open during it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "game/records.h"

namespace qintara {

// How a student is known across lessons: the student number, or without one
// the name and company ("张三@星光科技").
std::string attendanceKey(const CompanyState& company, const Member& member);

// Notes today's lesson: the students of the game whose login token is in
// `onlineTokens` (AI members never count) and, once the class has started,
// the period in play. A day on which no student is online is no lesson (the
// teacher alone, looking at last week's grades, holds none). Returns whether
// the game changed.
bool noteLesson(Game& game, std::string_view date, const std::unordered_set<std::string>& onlineTokens);

// Carries the course (lessons, timeline, grade weights) from one game of a
// class to the game that replaces it. Peer ratings stay with the companies
// they were given in.
void carryCourse(const Game& from, Game& to);

}  // namespace qintara
