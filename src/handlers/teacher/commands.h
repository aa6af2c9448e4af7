// The teacher's commands, one function each, run under the state lock on the
// current game of the context. Most change the game in memory and return the
// reply's outcome; the frame (frame.h) then marks the game changed and
// saves it. The commands whose point is a file return a FilePlan instead: the
// disk work, which the frame does after releasing the state lock.
#pragma once

#include <functional>
#include <string>

#include "handlers/teacher/command.h"
#include "game/outcome.h"
#include "base/result.h"
#include "server/server_context.h"

namespace qintara {

// Replies shared by several command families (and the company detail).
inline constexpr const char* kMsgDone = "操作成功";
inline constexpr const char* kMsgNoCompany = "公司不存在";

// A game that is to become the current one, and the reply that says so.
struct Replacement {
  Game game;
  std::string msg;
};

// What a file command asks of the frame. Everything in it runs without the
// state lock; it may only use what it captured, never the current game.
struct FilePlan {
  // A refusal found under the lock: nothing else runs.
  std::optional<Outcome> refusal;
  // Writes, reads or removes files and says how it went: the reply when it
  // failed, or the reply of a success.
  std::function<Outcome()> work;
  // Commands that replace the game: the current class is saved first, then
  // this makes the next game (reading it from a file when needed). The game
  // is replaced only when both succeeded.
  std::function<Result<Replacement>()> replacement;

  static FilePlan refuse(std::string msg) { return FilePlan{Outcome::refuse(std::move(msg)), {}, {}}; }
};

// Class management (class.cpp, roster.cpp). Creating,
// switching, deleting and resetting classes and the save slots are file
// commands.
FilePlan cmdCreateClass(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
FilePlan cmdSwitchClass(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
FilePlan cmdDeleteClass(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
FilePlan cmdReset(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSwitchPreset(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdUpdateRules(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSetGroupMode(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdImportRoster(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
FilePlan cmdSaveSlot(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
FilePlan cmdLoadSlot(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// The course (course.cpp): a clean start after a practice run (a
// file command: the practice is kept as a save slot first), peer ratings
// inside companies, the grade book's weights.
FilePlan cmdRestartCompanies(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSetPeerRating(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSetGradeWeights(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// Flow control (flow.cpp).
Outcome cmdNextPeriod(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdStartMarket(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdForceBidding(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSkipDraftTurn(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSettleMarket(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdPause(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSetTimer(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdBroadcast(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// A company's time in the contract draft: more seconds for each of its turns,
// and a hold on its turn's countdown (draft_time.cpp).
Outcome cmdSetDraftTime(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdHoldDraftClock(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdResumeDraftClock(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// What the classroom screen shows (screen.cpp).
Outcome cmdSetScreenView(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// Seats: removing companies, AI rivals and the demonstration company
// (seats.cpp).
Outcome cmdKick(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdAddAI(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdDemoSetup(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// One company's administration (admin.cpp).
Outcome cmdRollback(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdResetPin(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdAdjustCash(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdConvertSolo(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdRescueBankrupt(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
// Lifts the wait of the registration desk whose id is `text` (the `waits` of
// the teacher's view); the game does not change.
Outcome cmdLiftWait(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// Macro events (events.cpp).
Outcome cmdRunEvent(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdSaveCustomEvent(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
Outcome cmdDeleteCustomEvent(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

// Documents written to the desktop (exports.cpp).
FilePlan cmdExportLoginDocx(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);
FilePlan cmdExportLauncherHTML(ServerContext& ctx, const TeacherCommand& c) REQUIRES(ctx.state.mutex);

}  // namespace qintara
