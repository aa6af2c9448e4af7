// Class management: creating, switching, deleting and resetting classes, the
// rule preset and rule edits, the group mode, and the named save slots.
#include <utility>

#include "accounting/lines.h"
#include "engine/lessons.h"
#include "engine/new_game.h"
#include "handlers/http_common.h"
#include "handlers/teacher/commands.h"
#include "platform/platform.h"
#include "rules/presets.h"
#include "storage/storage.h"
#include "game/journal.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgNeedClassName = "请输入班级名称";
constexpr const char* kMsgClassCreated = "已创建并切换到新班级：";
constexpr const char* kMsgClassNotFound = "未找到该班级存档";
constexpr const char* kMsgClassSwitched = "已切换到班级：";
constexpr const char* kMsgCannotDeleteCurrent = "不能删除当前正在使用的班级";
constexpr const char* kMsgClassDeleted = "已删除班级存档";
constexpr const char* kMsgDeleteFailed = "删除班级存档失败：";
constexpr const char* kMsgResetDone = "已彻底重置本班新局";
constexpr const char* kMsgPresetLocked = "开局后无法切换规则预设，请先新建班级或重置新局";
constexpr const char* kMsgPresetSwitched = "已切换规则预设：";
constexpr const char* kMsgRulesUpdated = "课堂规则参数已更新";
constexpr const char* kMsgGroupModeUpdated = "组队模式已更新";
constexpr const char* kMsgSlotSaved = "已保存命名存档：";
constexpr const char* kMsgSlotLoadFailed = "读取存档失败";
constexpr const char* kMsgSlotLoaded = "已恢复存档：";

constexpr int kClassNameLimit = 20;
constexpr int kSlotNameLimit = 20;

// The teacher may send any numbers; these four would break the period
// calendar or the opening balance sheet, so they are lifted to a floor. The
// opening lines, the one rule that sizes what a new company holds, are cut
// to the factory's line limit.
Rules correctedRules(Rules r) {
  r.periodsPerYear = effectivePeriodsPerYear(r);
  if (r.initCash < 20) r.initCash = 20;
  for (Material m : kMaterials)
    if (r.rawPrice[m] < 1) r.rawPrice[m] = 1;
  if (r.initManualLines > kMaxLinesPerCompany) r.initManualLines = kMaxLinesPerCompany;
  return r;
}

}  // namespace

FilePlan cmdCreateClass(ServerContext& ctx, const TeacherCommand& c) {
  std::string name = cleanText(c.className, kClassNameLimit);
  if (name.empty()) return FilePlan::refuse(kMsgNeedClassName);
  FilePlan plan;
  plan.replacement = [next = newGame("cls_" + randHex(*ctx.random, 4), name, c.preset), name]() mutable {
    return Result<Replacement>(Replacement{std::move(next), kMsgClassCreated + name});
  };
  return plan;
}

FilePlan cmdSwitchClass(ServerContext& ctx, const TeacherCommand& c) {
  FilePlan plan;
  plan.replacement = [&ctx, classId = c.classId]() {
    auto loaded = loadClass(ctx, classId);
    if (!loaded) return Result<Replacement>::failure(kMsgClassNotFound);
    std::string msg = kMsgClassSwitched + loaded->className;
    return Result<Replacement>(Replacement{std::move(*loaded), std::move(msg)});
  };
  return plan;
}

FilePlan cmdDeleteClass(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  const std::string& current = live.game().classId;
  if (sanitizeFileID(c.classId) == sanitizeFileID(current)) return FilePlan::refuse(kMsgCannotDeleteCurrent);
  FilePlan plan;
  plan.work = [&ctx, classId = c.classId, currentFile = classFilePath(ctx, current)]() {
    // The class list shows the classId stored in each file; a file whose
    // name does not come from that id (a Chinese id, a copy made by hand) is
    // deleted by the file it was read from, never by the name the id maps to.
    auto file = findClassFile(ctx, classId);
    if (!file || *file == currentFile) return Outcome::success(kMsgClassDeleted);
    if (Status removed = platform::removeFile(*file); !removed)
      return Outcome::refuse(kMsgDeleteFailed + removed.error());
    // Its slots go with it when they are under its name.
    if (*file == classFilePath(ctx, classId)) {
      if (Status removed = platform::removeFile(slotsFilePath(ctx, classId)); !removed)
        return Outcome::refuse(kMsgDeleteFailed + removed.error());
    }
    return Outcome::success(kMsgClassDeleted);
  };
  return plan;
}

FilePlan cmdReset(ServerContext& ctx, const TeacherCommand&) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  const Game& old = live.game();
  Game fresh = newGame(old.classId, old.className, old.rules.presetName);
  fresh.groupMode = old.groupMode;
  fresh.roster = old.roster;
  fresh.customEvents = old.customEvents;
  carryCourse(old, fresh);
  FilePlan plan;
  plan.replacement = [fresh = std::move(fresh)]() mutable {
    return Result<Replacement>(Replacement{std::move(fresh), kMsgResetDone});
  };
  return plan;
}

Outcome cmdSwitchPreset(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& g = live.game();
  if (g.year > 0) return Outcome::refuse(kMsgPresetLocked);
  g.rules = c.preset == "classic" ? classicRules() : simpleRules();
  return Outcome::success(kMsgPresetSwitched + g.rules.presetLabel);
}

Outcome cmdUpdateRules(ServerContext& ctx, const TeacherCommand& c) {
  if (!c.rules) return Outcome::success(kMsgDone);
  GameUnderLock::of(ctx.state).game().rules = correctedRules(*c.rules);
  return Outcome::success(kMsgRulesUpdated);
}

Outcome cmdSetGroupMode(ServerContext& ctx, const TeacherCommand& c) {
  const GroupMode mode = enumOf<GroupMode>(c.groupMode);
  if (mode == GroupMode::kNone) return Outcome::success(kMsgDone);
  GameUnderLock::of(ctx.state).game().groupMode = mode;
  return Outcome::success(kMsgGroupModeUpdated);
}

FilePlan cmdSaveSlot(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  const Game& g = live.game();
  std::string name = cleanText(c.text, kSlotNameLimit);
  if (name.empty()) {
    std::string label = periodLabelFor(g.year, g.half, g.rules.periodsPerYear);
    name = strf("%s_%s", label.c_str(), formatTime(ctx.clock->localTime(), "%H%M").c_str());
  }
  FilePlan plan;
  plan.work = [&ctx, pending = prepareSlot(ctx, name)]() {
    if (Status written = writeSlot(ctx, pending); !written)
      return Outcome::refuse(saveErrorMessage(ctx, written.error()));
    return Outcome::success(kMsgSlotSaved + pending.slot.name);
  };
  return plan;
}

FilePlan cmdLoadSlot(ServerContext& ctx, const TeacherCommand& c) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  const Game& current = live.game();
  FilePlan plan;
  // The course goes on whatever game is loaded: its lessons and timeline
  // are those of the class, not of the slot.
  Game course;
  carryCourse(current, course);
  plan.replacement = [&ctx, name = c.text, classId = current.classId, className = current.className,
                      version = current.version, course = std::move(course)]() {
    auto restored = readSlotGame(ctx, classId, name);
    if (!restored) {
      // Slots lost from view with a broken slots file are still in it.
      const std::string note = brokenSlotsNote(ctx, classId);
      return Result<Replacement>::failure(note.empty() ? kMsgSlotLoadFailed : kMsgSlotLoadFailed + ("：" + note));
    }
    carryCourse(course, *restored);
    // Loading a slot never changes which class is played nor its file.
    restored->classId = classId;
    restored->className = className;
    restored->version = version + 1;
    return Result<Replacement>(Replacement{std::move(*restored), kMsgSlotLoaded + name});
  };
  return plan;
}

}  // namespace qintara
