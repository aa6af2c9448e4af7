#include "handlers/teacher/frame.h"

#include <string_view>
#include <utility>
#include <variant>

#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "handlers/teacher/roster.h"
#include "platform/platform.h"
#include "storage/storage.h"
#include "game/journal.h"

namespace qintara {
namespace {

using InMemoryFn = Outcome (*)(ServerContext&, const TeacherCommand&);
using FilePlanFn = FilePlan (*)(ServerContext&, const TeacherCommand&);
using PrepareFn = void (*)(ServerContext&, TeacherCommand&);

// How a command runs: on the game in memory under the state lock; as file
// work planned under the lock and done without it (FilePlan::work); or by
// putting another game in place of the current one (FilePlan::replacement).
struct InMemory {
  InMemoryFn run;
};
struct FileWork {
  FilePlanFn plan;
};
struct ReplacesGame {
  FilePlanFn plan;
};
using RunWay = std::variant<InMemory, FileWork, ReplacesGame>;

// What follows a success, for every way a command runs: the game is marked
// changed and saved at once (with a line in the class's timeline), only the
// teacher's view is sent again (what changed is beside the game), or nothing
// but the reply (the command wrote a file elsewhere).
enum class Ending { kMarkAndSave, kRedrawOnly, kReplyOnly };

struct CommandEntry {
  std::string_view name;
  RunWay way;
  Ending ending;
  // Slow work that reads nothing of the game, done before the state lock is
  // taken; null when there is none.
  PrepareFn prepare = nullptr;
};

// Hashes the PINs of a pasted roster.
void parsePastedRoster(ServerContext& ctx, TeacherCommand& command) {
  command.roster = parseRoster(command.csvText, ctx.defaultPin, *ctx.random);
}

constexpr CommandEntry kCommands[] = {
    {"create_class", ReplacesGame{cmdCreateClass}, Ending::kMarkAndSave},
    {"switch_class", ReplacesGame{cmdSwitchClass}, Ending::kMarkAndSave},
    {"delete_class", FileWork{cmdDeleteClass}, Ending::kMarkAndSave},
    {"reset", ReplacesGame{cmdReset}, Ending::kMarkAndSave},
    {"switch_preset", InMemory{cmdSwitchPreset}, Ending::kMarkAndSave},
    {"update_rules", InMemory{cmdUpdateRules}, Ending::kMarkAndSave},
    {"set_group_mode", InMemory{cmdSetGroupMode}, Ending::kMarkAndSave},
    {"import_roster", InMemory{cmdImportRoster}, Ending::kMarkAndSave, parsePastedRoster},
    {"save_slot", FileWork{cmdSaveSlot}, Ending::kMarkAndSave},
    {"load_slot", ReplacesGame{cmdLoadSlot}, Ending::kMarkAndSave},
    {"next_period", InMemory{cmdNextPeriod}, Ending::kMarkAndSave},
    {"start_market", InMemory{cmdStartMarket}, Ending::kMarkAndSave},
    {"force_bidding", InMemory{cmdForceBidding}, Ending::kMarkAndSave},
    {"skip_draft_turn", InMemory{cmdSkipDraftTurn}, Ending::kMarkAndSave},
    {"settle_market", InMemory{cmdSettleMarket}, Ending::kMarkAndSave},
    {"pause", InMemory{cmdPause}, Ending::kMarkAndSave},
    {"set_timer", InMemory{cmdSetTimer}, Ending::kMarkAndSave},
    {"broadcast", InMemory{cmdBroadcast}, Ending::kMarkAndSave},
    {"set_draft_time", InMemory{cmdSetDraftTime}, Ending::kMarkAndSave},
    {"hold_draft_clock", InMemory{cmdHoldDraftClock}, Ending::kMarkAndSave},
    {"resume_draft_clock", InMemory{cmdResumeDraftClock}, Ending::kMarkAndSave},
    {"set_screen_view", InMemory{cmdSetScreenView}, Ending::kMarkAndSave},
    {"kick", InMemory{cmdKick}, Ending::kMarkAndSave},
    {"add_ai", InMemory{cmdAddAI}, Ending::kMarkAndSave},
    {"rollback", InMemory{cmdRollback}, Ending::kMarkAndSave},
    {"reset_pin", InMemory{cmdResetPin}, Ending::kMarkAndSave},
    {"adjust_cash", InMemory{cmdAdjustCash}, Ending::kMarkAndSave},
    {"convert_solo", InMemory{cmdConvertSolo}, Ending::kMarkAndSave},
    {"rescue_bankrupt", InMemory{cmdRescueBankrupt}, Ending::kMarkAndSave},
    {"lift_wait", InMemory{cmdLiftWait}, Ending::kRedrawOnly},
    {"demo_setup", InMemory{cmdDemoSetup}, Ending::kMarkAndSave},
    {"run_event", InMemory{cmdRunEvent}, Ending::kMarkAndSave},
    {"save_custom_event", InMemory{cmdSaveCustomEvent}, Ending::kMarkAndSave},
    {"delete_custom_event", InMemory{cmdDeleteCustomEvent}, Ending::kMarkAndSave},
    {"restart_companies", ReplacesGame{cmdRestartCompanies}, Ending::kMarkAndSave},
    {"set_peer_rating", InMemory{cmdSetPeerRating}, Ending::kMarkAndSave},
    {"set_grade_weights", InMemory{cmdSetGradeWeights}, Ending::kMarkAndSave},
    {"export_login_docx", FileWork{cmdExportLoginDocx}, Ending::kReplyOnly},
    {"export_launcher_html", FileWork{cmdExportLauncherHTML}, Ending::kReplyOnly},
};

// A game put in place of the current one is saved at once: a restart must
// find the class that was in play.
constexpr bool replacementsAreSaved() {
  for (const CommandEntry& entry : kCommands)
    if (std::holds_alternative<ReplacesGame>(entry.way) && entry.ending != Ending::kMarkAndSave) return false;
  return true;
}
static_assert(replacementsAreSaved(), "a command that replaces the game must end in kMarkAndSave");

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

// The ending of a success, under the state lock: the save to write once the
// lock is released, when the ending saves.
std::optional<PendingSave> endUnderLock(ServerContext& ctx, Ending ending, const Outcome& out) REQUIRES(ctx.state.mutex) {
  switch (ending) {
    case Ending::kMarkAndSave:
      noteInTimeline(ctx, out);
      markChanged(ctx.state);
      return prepareSave(ctx);
    case Ending::kRedrawOnly:
      ctx.state.broadcastPending = true;
      return std::nullopt;
    case Ending::kReplyOnly:
      return std::nullopt;
  }
  return std::nullopt;
}

// Writes the ending's save, when it has one, before the reply: an answered
// command is on disk, and the other requests need not wait for the disk. A
// failed save is added to the reply as a warning.
Outcome settleEnding(ServerContext& ctx, Outcome out, const std::optional<PendingSave>& pending)
    EXCLUDES(ctx.state.mutex) {
  if (!pending) return out;
  return withSaveWarning(ctx, std::move(out), writeAndSettle(ctx, *pending));
}

Outcome runInMemory(ServerContext& ctx, InMemoryFn run, Ending ending, const TeacherCommand& command,
                    LoadStats::Duration& held) EXCLUDES(ctx.state.mutex) {
  Outcome out;
  std::optional<PendingSave> pending;
  {
    CommandLock locked(ctx.state, held);
    out = run(ctx, command);
    if (!out.ok) return out;
    pending = endUnderLock(ctx, ending, out);
  }
  return settleEnding(ctx, std::move(out), pending);
}

// A command whose point is a file: the file work runs without the lock, and
// its outcome is the reply; a success then ends as the command's row says.
Outcome runFileWork(ServerContext& ctx, FilePlanFn planFn, Ending ending, const TeacherCommand& command,
                    LoadStats::Duration& held) EXCLUDES(ctx.state.mutex) {
  FilePlan plan;
  {
    CommandLock locked(ctx.state, held);
    plan = planFn(ctx, command);
  }
  if (plan.refusal) return *plan.refusal;
  Outcome out = plan.work();
  if (!out.ok || ending == Ending::kReplyOnly) return out;
  std::optional<PendingSave> pending;
  {
    CommandLock locked(ctx.state, held);
    pending = endUnderLock(ctx, ending, out);
  }
  return settleEnding(ctx, std::move(out), pending);
}

// A command that replaces the game: the current class is saved first, and
// only once it is on disk is the next game made and put in its place. A
// student's change in between sends it round again, so that change is saved
// before its game goes.
Outcome runReplacement(ServerContext& ctx, FilePlanFn planFn, Ending ending, const TeacherCommand& command,
                       LoadStats::Duration& held) EXCLUDES(ctx.state.mutex) {
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    FilePlan plan;
    PendingSave current;
    int64_t seenVersion = 0;
    {
      CommandLock locked(ctx.state, held);
      plan = planFn(ctx, command);
      if (plan.refusal) return *plan.refusal;
      seenVersion = locked.game().version;
      current = prepareSave(ctx);
    }
    if (Status saved = writeAndSettle(ctx, current); !saved) return Outcome::refuse(saveErrorMessage(ctx, saved.error()));
    auto next = plan.replacement();
    if (!next) return Outcome::refuse(next.error());
    Outcome out = Outcome::success(std::move(next->msg));
    Game replaced;  // dropped after the lock is released: freeing a big class takes a while
    std::optional<PendingSave> pending;
    {
      CommandLock locked(ctx.state, held);
      if (locked.game().version != seenVersion) continue;
      replaced = std::exchange(locked.game(), std::move(next->game));
      // The registration limits belong to the game they were counted in.
      ctx.registrationLimits.clear();
      pending = endUnderLock(ctx, ending, out);
    }
    replaced = Game{};
    platform::releaseFreedMemory();
    return settleEnding(ctx, std::move(out), pending);
  }
  return Outcome::refuse(kMsgClassBusy);
}

Outcome runEntry(ServerContext& ctx, const CommandEntry& entry, const TeacherCommand& command,
                 LoadStats::Duration& held) EXCLUDES(ctx.state.mutex) {
  if (const auto* way = std::get_if<InMemory>(&entry.way)) return runInMemory(ctx, way->run, entry.ending, command, held);
  if (const auto* way = std::get_if<FileWork>(&entry.way)) return runFileWork(ctx, way->plan, entry.ending, command, held);
  return runReplacement(ctx, std::get<ReplacesGame>(entry.way).plan, entry.ending, command, held);
}

}  // namespace

Outcome runTeacherCommand(ServerContext& ctx, TeacherCommand command) {
  const CommandEntry* entry = findCommand(command.cmd);
  if (!entry) return Outcome::refuse(kMsgUnknownCommand);
  if (entry->prepare) entry->prepare(ctx, command);
  LoadStats::Duration held{};
  Outcome out = runEntry(ctx, *entry, command, held);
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
