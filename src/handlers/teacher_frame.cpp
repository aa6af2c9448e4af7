#include "handlers/teacher_frame.h"

#include <string_view>

#include "handlers/http_common.h"
#include "handlers/teacher_commands.h"
#include "storage/storage.h"

namespace qintara {
namespace {

using CommandFn = Outcome (*)(ServerContext&, const TeacherCommand&);

// Whether a successful command changed the game (and so is marked and saved)
// or only wrote a file elsewhere.
enum class Ending { kMarkAndSave, kReplyOnly };

struct CommandEntry {
  std::string_view name;
  CommandFn run;
  Ending ending;
};

constexpr CommandEntry kCommands[] = {
    {"create_class", cmdCreateClass, Ending::kMarkAndSave},
    {"switch_class", cmdSwitchClass, Ending::kMarkAndSave},
    {"delete_class", cmdDeleteClass, Ending::kMarkAndSave},
    {"reset", cmdReset, Ending::kMarkAndSave},
    {"switch_preset", cmdSwitchPreset, Ending::kMarkAndSave},
    {"update_rules", cmdUpdateRules, Ending::kMarkAndSave},
    {"set_group_mode", cmdSetGroupMode, Ending::kMarkAndSave},
    {"import_roster", cmdImportRoster, Ending::kMarkAndSave},
    {"save_slot", cmdSaveSlot, Ending::kMarkAndSave},
    {"load_slot", cmdLoadSlot, Ending::kMarkAndSave},
    {"next_period", cmdNextPeriod, Ending::kMarkAndSave},
    {"start_market", cmdStartMarket, Ending::kMarkAndSave},
    {"force_bidding", cmdForceBidding, Ending::kMarkAndSave},
    {"skip_draft_turn", cmdSkipDraftTurn, Ending::kMarkAndSave},
    {"settle_market", cmdSettleMarket, Ending::kMarkAndSave},
    {"pause", cmdPause, Ending::kMarkAndSave},
    {"set_timer", cmdSetTimer, Ending::kMarkAndSave},
    {"broadcast", cmdBroadcast, Ending::kMarkAndSave},
    {"kick", cmdKick, Ending::kMarkAndSave},
    {"add_ai", cmdAddAI, Ending::kMarkAndSave},
    {"rollback", cmdRollback, Ending::kMarkAndSave},
    {"reset_pin", cmdResetPin, Ending::kMarkAndSave},
    {"adjust_cash", cmdAdjustCash, Ending::kMarkAndSave},
    {"convert_solo", cmdConvertSolo, Ending::kMarkAndSave},
    {"rescue_bankrupt", cmdRescueBankrupt, Ending::kMarkAndSave},
    {"demo_setup", cmdDemoSetup, Ending::kMarkAndSave},
    {"run_event", cmdRunEvent, Ending::kMarkAndSave},
    {"save_custom_event", cmdSaveCustomEvent, Ending::kMarkAndSave},
    {"delete_custom_event", cmdDeleteCustomEvent, Ending::kMarkAndSave},
    {"export_login_docx", cmdExportLoginDocx, Ending::kReplyOnly},
    {"export_launcher_html", cmdExportLauncherHTML, Ending::kReplyOnly},
};

const CommandEntry* findCommand(std::string_view name) {
  for (const auto& entry : kCommands)
    if (entry.name == name) return &entry;
  return nullptr;
}

// Runs the command and, on a success that changed the game, marks it and
// takes the text to save; the caller writes it.
Outcome runCommand(ServerContext& ctx, const TeacherCommand& command, std::optional<PendingSave>& toWrite)
    REQUIRES(stateLock) {
  const CommandEntry* entry = findCommand(command.cmd);
  if (!entry) return Outcome::refuse(kMsgUnknownCommand);
  Outcome out = entry->run(ctx, command);
  // Commands seat and unseat members and replace the game: the seat table
  // follows whatever the command did.
  refreshSeats(ctx.state);
  if (out.ok && entry->ending == Ending::kMarkAndSave) {
    markChanged(ctx.state);
    toWrite = prepareSave(ctx);
  }
  return out;
}

}  // namespace

Outcome runTeacherCommand(ServerContext& ctx, const TeacherCommand& command) {
  std::optional<PendingSave> toWrite;
  Outcome out = runCommand(ctx, command, toWrite);
  if (toWrite) writeSave(ctx, *toWrite);
  return out;
}

http::Handler handleTeacher(ServerContext& ctx) {
  return [&ctx](const http::Incoming& in) {
    auto body = readJSON(in);
    if (!body) return reply(in, false, kMsgBadRequest);
    auto command = decodeTeacherCommand(*body);
    if (!command) return reply(in, false, kMsgBadRequest);
    Outcome out;
    std::optional<PendingSave> toWrite;
    LoadStats::Duration lockHeld{};
    {
      StateLock locked(ctx.state);
      LockTimer timer;
      out = runCommand(ctx, *command, toWrite);
      lockHeld = timer.held();
    }
    if (ctx.loadStats) ctx.loadStats->command(command->cmd, lockHeld);
    // The class file is written and flushed before the reply, so an answered
    // command is on disk; the other requests need not wait for the disk.
    if (toWrite) writeSave(ctx, *toWrite);
    return reply(in, out.ok, out.msg, out.extra);
  };
}

}  // namespace qintara
