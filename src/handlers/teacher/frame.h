// The teacher command endpoint: decoding, the state lock, dispatch by exact
// command name and the common success ending (mark changed, save at once).
#pragma once

#include "handlers/teacher/command.h"
#include "http/server.h"
#include "game/outcome.h"
#include "server/server_context.h"

namespace qintara {

inline constexpr const char* kMsgUnknownCommand = "未知管理命令";

inline constexpr const char* kMsgClassBusy = "课堂数据正在变化，请再试一次";

// Runs one command on the current game, as the endpoint does: slow work that
// needs no game first (hashing a roster's PINs), then the command under the
// state lock, its file work after releasing it. A success of a command that
// changes the game marks it changed and saves the class file before
// returning; a failed save is added to the reply as a warning, or, for a
// command whose point is the file, turns it into a refusal that leaves the
// game as it was.
Outcome runTeacherCommand(ServerContext& ctx, TeacherCommand command) EXCLUDES(ctx.state.mutex);

// POST /api/teacher (wrapped in teacherAuth by the route table).
http::Handler handleTeacher(ServerContext& ctx);

}  // namespace qintara
