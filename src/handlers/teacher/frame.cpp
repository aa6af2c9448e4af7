#include "handlers/teacher/frame.h"

#include <string_view>
#include <utility>

#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "handlers/teacher/roster.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "game/journal.h"

namespace qintara {
namespace {

using CommandFn = Outcome (*)(ServerContext&, const TeacherCommand&);
using FileCommandFn = FilePlan (*)(ServerContext&, const TeacherCommand&);

// Whether a successful command changed the game (and so is marked and saved),
// only changed what the teacher's view shows besides the game (which is sent
// again), or only wrote a file elsewhere.
enum class Ending { kMarkAndSave, kRedrawOnly, kReplyOnly };

struct CommandEntry {
  std::string_view name;
  CommandFn run;          // a command that changes the game in memory
  FileCommandFn plan;     // or a command whose point is a file
  Ending ending;

  constexpr CommandEntry(std::string_view name, CommandFn run, Ending ending = Ending::kMarkAndSave)
      : name(name), run(run), plan(nullptr), ending(ending) {}
  constexpr CommandEntry(std::string_view name, FileCommandFn plan, Ending ending)
      : name(name), run(nullptr), plan(plan), ending(ending) {}
};

constexpr CommandEntry kCommands[] = {
    {"create_class", cmdCreateClass, Ending::kMarkAndSave},
    {"switch_class", cmdSwitchClass, Ending::kMarkAndSave},
    {"delete_class", cmdDeleteClass, Ending::kMarkAndSave},
    {"reset", cmdReset, Ending::kMarkAndSave},
    {"switch_preset", cmdSwitchPreset},
    {"update_rules", cmdUpdateRules},
    {"set_group_mode", cmdSetGroupMode},
    {"import_roster", cmdImportRoster},
    {"save_slot", cmdSaveSlot, Ending::kMarkAndSave},
    {"load_slot", cmdLoadSlot, Ending::kMarkAndSave},
    {"next_period", cmdNextPeriod},
    {"start_market", cmdStartMarket},
    {"force_bidding", cmdForceBidding},
    {"skip_draft_turn", cmdSkipDraftTurn},
    {"settle_market", cmdSettleMarket},
    {"pause", cmdPause},
    {"set_timer", cmdSetTimer},
    {"broadcast", cmdBroadcast},
    {"set_draft_time", cmdSetDraftTime},
    {"hold_draft_clock", cmdHoldDraftClock},
    {"resume_draft_clock", cmdResumeDraftClock},
    {"set_screen_view", cmdSetScreenView},
    {"kick", cmdKick},
    {"add_ai", cmdAddAI},
    {"rollback", cmdRollback},
    {"reset_pin", cmdResetPin},
    {"adjust_cash", cmdAdjustCash},
    {"convert_solo", cmdConvertSolo},
    {"rescue_bankrupt", cmdRescueBankrupt},
    {"lift_wait", cmdLiftWait, Ending::kRedrawOnly},
    {"demo_setup", cmdDemoSetup},
    {"run_event", cmdRunEvent},
    {"save_custom_event", cmdSaveCustomEvent},
    {"delete_custom_event", cmdDeleteCustomEvent},
    {"restart_companies", cmdRestartCompanies, Ending::kMarkAndSave},
    {"set_peer_rating", cmdSetPeerRating},
    {"set_grade_weights", cmdSetGradeWeights},
    {"export_login_docx", cmdExportLoginDocx, Ending::kReplyOnly},
    {"export_launcher_html", cmdExportLauncherHTML, Ending::kReplyOnly},
};

const CommandEntry* findCommand(std::string_view name) {
  for (const auto& entry : kCommands)
    if (entry.name == name) return &entry;
  return nullptr;
}

// The state lock as a teacher command holds it: the seat table follows
// whatever the command did (commands seat and unseat members and replace the
// game), and the time held is added up for the benchmark figures.
class SCOPED_CAPABILITY CommandLock {
 public:
  CommandLock(ServerState& state, LoadStats::Duration& held) ACQUIRE(state.mutex)
      : state_(state), locked_(state), held_(held) {}
  ~CommandLock() RELEASE() {
    refreshSeats(state_);
    held_ += timer_.held();
  }
  CommandLock(const CommandLock&) = delete;
  CommandLock& operator=(const CommandLock&) = delete;
  Game& game() LIFETIME_BOUND { return locked_.game(); }

 private:
  ServerState& state_;
  StateLock locked_;
  LockTimer timer_;
  LoadStats::Duration& held_;
};

// How many times a command that replaces the game tries again when a student
// changed the game while its class file was being saved.
constexpr int kReplaceAttempts = 5;

Outcome withSaveWarning(const ServerContext& ctx, Outcome out, const Status& saved) {
  if (!saved) out.msg += "；" + saveErrorMessage(ctx, saved.error());
  return out;
}

// Work a command needs that is slow and reads nothing of the game (hashing
// a roster's PINs) is done before the state lock is taken.
void prepareOutsideLock(ServerContext& ctx, TeacherCommand& command) {
  if (command.cmd == "import_roster") command.roster = parseRoster(command.csvText, ctx.defaultPin, *ctx.random);
}

// Writes a save taken under the lock and settles its outcome.
Status writeAndSettle(ServerContext& ctx, const PendingSave& pending) EXCLUDES(ctx.state.mutex) {
  Status written = writeSave(ctx, pending);
  settleSave(ctx, written);
  return written;
}

// A command that changed the class goes into its timeline with its reply.
void noteInTimeline(ServerContext& ctx, const Outcome& out) REQUIRES(ctx.state.mutex) {
  addTimeline(GameUnderLock::of(ctx.state).game(), *ctx.clock, out.msg);
}

// The common success ending: the game is marked changed and saved at once.
Outcome markAndSave(ServerContext& ctx, Outcome out, LoadStats::Duration& held) EXCLUDES(ctx.state.mutex) {
  std::optional<PendingSave> pending;
  {
    CommandLock locked(ctx.state, held);
    noteInTimeline(ctx, out);
    markChanged(ctx.state);
    pending = prepareSave(ctx);
  }
  return withSaveWarning(ctx, std::move(out), writeAndSettle(ctx, *pending));
}

Outcome runInMemory(ServerContext& ctx, const CommandEntry& entry, const TeacherCommand& command,
                    LoadStats::Duration& held) EXCLUDES(ctx.state.mutex) {
  Outcome out;
  std::optional<PendingSave> pending;
  {
    CommandLock locked(ctx.state, held);
    out = entry.run(ctx, command);
    if (!out.ok) return out;
    if (entry.ending == Ending::kRedrawOnly) {
      ctx.state.broadcastPending = true;
      return out;
    }
    noteInTimeline(ctx, out);
    markChanged(ctx.state);
    pending = prepareSave(ctx);
  }
  // The class file is written and flushed before the reply, so an answered
  // command is on disk; the other requests need not wait for the disk.
  return withSaveWarning(ctx, std::move(out), writeAndSettle(ctx, *pending));
}

// A command that replaces the game: the current class is saved first, and
// only once it is on disk is the next game made and put in its place. A
// student's change in between sends it round again, so that change is saved
// before its game goes.
Outcome runReplacement(ServerContext& ctx, const CommandEntry& entry, const TeacherCommand& command,
                       LoadStats::Duration& held)
    EXCLUDES(ctx.state.mutex) {
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    FilePlan plan;
    PendingSave current;
    int64_t seenVersion = 0;
    {
      CommandLock locked(ctx.state, held);
      plan = entry.plan(ctx, command);
      if (plan.refusal) return *plan.refusal;
      seenVersion = locked.game().version;
      current = prepareSave(ctx);
    }
    if (Status saved = writeAndSettle(ctx, current); !saved) return Outcome::refuse(saveErrorMessage(ctx, saved.error()));
    auto next = plan.replacement();
    if (!next) return Outcome::refuse(next.error());
    Game replaced;  // dropped after the lock is released: freeing a big class takes a while
    std::optional<PendingSave> pending;
    {
      CommandLock locked(ctx.state, held);
      if (locked.game().version != seenVersion) continue;
      replaced = std::exchange(locked.game(), std::move(next->game));
      // The registration limits belong to the game they were counted in.
      ctx.registrationLimits.clear();
      addTimeline(locked.game(), *ctx.clock, next->msg);
      markChanged(ctx.state);
      pending = prepareSave(ctx);
    }
    replaced = Game{};
    platform::releaseFreedMemory();
    return withSaveWarning(ctx, Outcome::success(std::move(next->msg)), writeAndSettle(ctx, *pending));
  }
  return Outcome::refuse(kMsgClassBusy);
}

// A command whose point is a file: the file work runs without the lock, and
// its outcome is the reply; a success that changed the class's files is
// marked and saved like any other.
Outcome runFileCommand(ServerContext& ctx, const CommandEntry& entry, const TeacherCommand& command,
                       LoadStats::Duration& held)
    EXCLUDES(ctx.state.mutex) {
  FilePlan plan;
  {
    CommandLock locked(ctx.state, held);
    plan = entry.plan(ctx, command);
  }
  if (plan.refusal) return *plan.refusal;
  if (plan.replacement) return runReplacement(ctx, entry, command, held);
  Outcome out = plan.work();
  if (!out.ok || entry.ending == Ending::kReplyOnly) return out;
  return markAndSave(ctx, std::move(out), held);
}

}  // namespace

Outcome runTeacherCommand(ServerContext& ctx, TeacherCommand command) {
  const CommandEntry* entry = findCommand(command.cmd);
  if (!entry) return Outcome::refuse(kMsgUnknownCommand);
  prepareOutsideLock(ctx, command);
  LoadStats::Duration held{};
  Outcome out = entry->run ? runInMemory(ctx, *entry, command, held) : runFileCommand(ctx, *entry, command, held);
  if (ctx.loadStats) ctx.loadStats->command(command.cmd, held);
  return out;
}

http::Handler handleTeacher(ServerContext& ctx) {
  return [&ctx](const http::Incoming& in) {
    auto body = readJSON(in);
    if (!body) return reply(in, false, kMsgBadRequest);
    auto command = decodeTeacherCommand(*body);
    if (!command) return reply(in, false, kMsgBadRequest);
    Outcome out = runTeacherCommand(ctx, std::move(*command));
    return reply(in, out.ok, out.msg, out.extra);
  };
}

}  // namespace qintara
