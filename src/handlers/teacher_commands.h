// The teacher's commands, one function each. Every command works on the
// current game of the context and returns the reply's outcome; the frame
// (teacher_frame.h) marks the game changed and saves it after a success.
#pragma once

#include "handlers/teacher_command.h"
#include "types/outcome.h"
#include "types/server_context.h"

namespace qintara {

// Class management (teacher_class.cpp, teacher_roster.cpp).
Outcome cmdCreateClass(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSwitchClass(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdDeleteClass(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdReset(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSwitchPreset(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdUpdateRules(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSetGroupMode(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdImportRoster(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSaveSlot(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdLoadSlot(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);

// Flow control (teacher_flow.cpp).
Outcome cmdNextPeriod(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdStartMarket(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdForceBidding(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSkipDraftTurn(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSettleMarket(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdPause(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSetTimer(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdBroadcast(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);

// Seats: removing companies, AI rivals and the demonstration company
// (teacher_seats.cpp).
Outcome cmdKick(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdAddAI(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdDemoSetup(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);

// One company's administration (teacher_admin.cpp).
Outcome cmdRollback(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdResetPin(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdAdjustCash(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdConvertSolo(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdRescueBankrupt(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);

// Macro events (teacher_events.cpp).
Outcome cmdRunEvent(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdSaveCustomEvent(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdDeleteCustomEvent(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);

// Documents written to the desktop (teacher_exports.cpp).
Outcome cmdExportLoginDocx(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);
Outcome cmdExportLauncherHTML(ServerContext& ctx, const TeacherCommand& c) REQUIRES(stateLock);

}  // namespace qintara
