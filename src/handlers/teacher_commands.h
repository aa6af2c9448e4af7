// The teacher's commands, one function each. Every command works on the
// current game of the context and returns the reply's outcome; the frame
// (teacher_frame.h) marks the game changed and saves it after a success.
// All of them require the state lock.
#pragma once

#include "handlers/teacher_command.h"
#include "types/outcome.h"
#include "types/server_context.h"

namespace qintara {

// Class management (teacher_class.cpp, teacher_roster.cpp).
Outcome cmdCreateClass(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSwitchClass(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdDeleteClass(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdReset(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSwitchPreset(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdUpdateRules(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSetGroupMode(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdImportRoster(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSaveSlot(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdLoadSlot(ServerContext& ctx, const TeacherCommand& c);

// Flow control (teacher_flow.cpp).
Outcome cmdNextPeriod(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdStartMarket(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdForceBidding(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSkipDraftTurn(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSettleMarket(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdPause(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSetTimer(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdBroadcast(ServerContext& ctx, const TeacherCommand& c);

// Seats: removing companies, AI rivals and the demonstration company
// (teacher_seats.cpp).
Outcome cmdKick(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdAddAI(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdDemoSetup(ServerContext& ctx, const TeacherCommand& c);

// One company's administration (teacher_admin.cpp).
Outcome cmdRollback(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdResetPin(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdAdjustCash(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdConvertSolo(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdRescueBankrupt(ServerContext& ctx, const TeacherCommand& c);

// Macro events (teacher_events.cpp).
Outcome cmdRunEvent(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdSaveCustomEvent(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdDeleteCustomEvent(ServerContext& ctx, const TeacherCommand& c);

// Documents written to the desktop (teacher_exports.cpp).
Outcome cmdExportLoginDocx(ServerContext& ctx, const TeacherCommand& c);
Outcome cmdExportLauncherHTML(ServerContext& ctx, const TeacherCommand& c);

}  // namespace qintara
