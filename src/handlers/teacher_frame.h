// The teacher command endpoint: decoding, the state lock, dispatch by exact
// command name and the common success ending (mark changed, save at once).
#pragma once

#include "handlers/teacher_command.h"
#include "http/server.h"
#include "types/outcome.h"
#include "types/server_context.h"

namespace qintara {

inline constexpr const char* kMsgUnknownCommand = "未知管理命令";

// Runs one command on the current game. A success of a command that changes
// the game marks it changed and saves the class file before returning.
Outcome runTeacherCommand(ServerContext& ctx, const TeacherCommand& command) REQUIRES(stateLock);

// POST /api/teacher (wrapped in teacherAuth by the route table).
http::Handler handleTeacher(ServerContext& ctx);

}  // namespace qintara
