// Class management: creating, switching, deleting and resetting classes, the
// rule preset and rule edits, the group mode, and the named save slots.
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/new_game.h"
#include "handlers/http_common.h"
#include "handlers/teacher_commands.h"
#include "rules/presets.h"
#include "storage/storage.h"
#include "types/journal.h"
#include "types/text.h"

namespace qintara {
namespace {

constexpr const char* kMsgNeedClassName = "请输入班级名称";
constexpr const char* kMsgClassCreated = "已创建并切换到新班级：";
constexpr const char* kMsgClassNotFound = "未找到该班级存档";
constexpr const char* kMsgClassSwitched = "已切换到班级：";
constexpr const char* kMsgCannotDeleteCurrent = "不能删除当前正在使用的班级";
constexpr const char* kMsgClassDeleted = "已删除班级存档";
constexpr const char* kMsgResetDone = "已彻底重置本班新局";
constexpr const char* kMsgPresetLocked = "开局后无法切换规则预设，请先新建班级或重置新局";
constexpr const char* kMsgPresetSwitched = "已切换规则预设：";
constexpr const char* kMsgDone = "操作成功";
constexpr const char* kMsgRulesUpdated = "课堂规则参数已更新";
constexpr const char* kMsgGroupModeUpdated = "组队模式已更新";
constexpr const char* kMsgSlotSaved = "已保存命名存档：";
constexpr const char* kMsgSlotLoadFailed = "读取存档失败";
constexpr const char* kMsgSlotLoaded = "已恢复存档：";

constexpr int kClassNameLimit = 20;
constexpr int kSlotNameLimit = 20;

// The teacher may send any numbers; these four would break the period
// calendar or the opening balance sheet, so they are lifted to a floor.
Rules correctedRules(Rules r) {
  r.periodsPerYear = effectivePeriodsPerYear(r);
  if (r.initCash < 20) r.initCash = 20;
  for (Material m : kMaterials)
    if (r.rawPrice[m] < 1) r.rawPrice[m] = 1;
  return r;
}

}  // namespace

Outcome cmdCreateClass(ServerContext& ctx, const TeacherCommand& c) {
  std::string name = cleanText(c.className, kClassNameLimit);
  if (name.empty()) return Outcome::refuse(kMsgNeedClassName);
  // The first save runs while the old game is still current; the second runs after setGame, with
  // the new class in place.
  save(ctx);
  std::string classId = "cls_" + randHex(*ctx.random, 4);
  ctx.state.setGame(newGame(classId, name, c.preset));
  save(ctx);
  return Outcome::success(kMsgClassCreated + name);
}

Outcome cmdSwitchClass(ServerContext& ctx, const TeacherCommand& c) {
  save(ctx);
  // When the load fails, the old class has already been saved and stays current.
  auto loaded = loadClass(ctx, c.classId);
  if (!loaded) return Outcome::refuse(kMsgClassNotFound);
  std::string name = loaded->className;
  ctx.state.setGame(std::move(*loaded));
  return Outcome::success(kMsgClassSwitched + name);
}

Outcome cmdDeleteClass(ServerContext& ctx, const TeacherCommand& c) {
  // Sanitized ids are compared, so any spelling that maps to the current class's file counts as
  // the current class.
  if (sanitizeFileID(c.classId) == sanitizeFileID(ctx.state.game().classId))
    return Outcome::refuse(kMsgCannotDeleteCurrent);
  // Remove errors are ignored, so deleting a class with no files still reports success.
  std::error_code ignored;
  std::filesystem::remove(classFilePath(ctx, c.classId), ignored);
  std::filesystem::remove(slotsFilePath(ctx, c.classId), ignored);
  return Outcome::success(kMsgClassDeleted);
}

Outcome cmdReset(ServerContext& ctx, const TeacherCommand&) {
  Game& old = ctx.state.game();
  // The fresh game keeps only the id, name, preset, group mode, roster and custom events of the
  // old one; the roster and events are moved out of the old game before setGame replaces it.
  Game fresh = newGame(old.classId, old.className, old.rules.presetName);
  fresh.groupMode = old.groupMode;
  fresh.roster = std::move(old.roster);
  fresh.customEvents = std::move(old.customEvents);
  ctx.state.setGame(std::move(fresh));
  return Outcome::success(kMsgResetDone);
}

Outcome cmdSwitchPreset(ServerContext& ctx, const TeacherCommand& c) {
  Game& g = ctx.state.game();
  // A year of 0 means the game has not started yet; once the year is above 0, the preset is
  // locked.
  if (g.year > 0) return Outcome::refuse(kMsgPresetLocked);
  // Any preset text other than "classic", including an empty one, selects simpleRules.
  g.rules = c.preset == "classic" ? classicRules() : simpleRules();
  return Outcome::success(kMsgPresetSwitched + g.rules.presetLabel);
}

Outcome cmdUpdateRules(ServerContext& ctx, const TeacherCommand& c) {
  // A command with no rules changes nothing and still reports a generic success.
  if (!c.rules) return Outcome::success(kMsgDone);
  ctx.state.game().rules = correctedRules(*c.rules);
  return Outcome::success(kMsgRulesUpdated);
}

Outcome cmdSetGroupMode(ServerContext& ctx, const TeacherCommand& c) {
  const GroupMode mode = enumOf<GroupMode>(c.groupMode);
  // A mode that decodes to kNone changes nothing and reports the generic success.
  if (mode == GroupMode::kNone) return Outcome::success(kMsgDone);
  ctx.state.game().groupMode = mode;
  return Outcome::success(kMsgGroupModeUpdated);
}

Outcome cmdSaveSlot(ServerContext& ctx, const TeacherCommand& c) {
  const Game& g = ctx.state.game();
  std::string name = cleanText(c.text, kSlotNameLimit);
  // A name that cleans to empty is replaced by the period label and the local time, for example
  // "<label>_1405" at 14:05.
  if (name.empty()) {
    std::string label = periodLabelFor(g.year, g.half, g.rules.periodsPerYear);
    name = strf("%s_%s", label.c_str(), formatTime(ctx.clock->localTime(), "%H%M").c_str());
  }
  saveSlot(ctx, name);
  return Outcome::success(kMsgSlotSaved + name);
}

Outcome cmdLoadSlot(ServerContext& ctx, const TeacherCommand& c) {
  // The slot name is passed to loadSlot and echoed back as sent, without cleaning.
  if (!loadSlot(ctx, c.text)) return Outcome::refuse(kMsgSlotLoadFailed);
  return Outcome::success(kMsgSlotLoaded + c.text);
}

}  // namespace qintara
