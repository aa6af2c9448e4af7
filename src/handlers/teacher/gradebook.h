// The grade book for the teacher: the workbook download and the grades the
// console shows beside it (the same figures as the workbook's formula).
#pragma once

#include "http/server.h"
#include "server/server_context.h"

namespace qintara {

// GET /api/teacher/gradebook.xlsx (teacher machine only, any method). The
// game is copied under the state lock; the workbook is made after it is
// released. A workbook that cannot be made answers 500 with the reason, which
// also goes to the log.
http::Handler handleGradeBookXlsx(ServerContext& ctx);

// GET /api/teacher/grades (teacher machine only): the reply envelope with
// the weights, the number of lessons and each student's overall grade.
http::Handler handleGrades(ServerContext& ctx);

}  // namespace qintara
