// Class files, save slots and the log file in the data directory.
//
//   <data>/classes/<id>.json        one class file per class (the Game record)
//   <data>/slots/<id>_slots.json    the class's named save slots
//   <data>/active_class.txt         the classId saved last
//   <data>/server.log               the log, appended across runs
//
// Every write goes to a temporary file that is flushed to the disk and then
// renamed over the old one, so a kill or power cut never leaves a broken file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/class_text.h"
#include "game/records.h"
#include "base/result.h"
#include "server/server_context.h"

namespace qintara {

// Remembers the data directory, creates its folders, sets the on-drive-C flag
// and sends the log to server.log (standard error when it cannot be opened).
// Then checks that the folder takes a file: when it does not, the save
// health is failing from the start and the result says why ("无法在此处创建数据目录：
// <why>" when the folder could not be made where it was asked for, as beside
// a program in Program Files). The server runs on either way; the teacher
// is told.
Status initStorage(ServerContext& ctx, const std::filesystem::path& dataDir);

// Temporary files left in the data folder by a write that never finished (a
// killed process, a power cut); call once the folder is ours.
void removeLeftoverTemporaries(const ServerContext& ctx);

// Only ASCII letters, digits, '-' and '_'; "default" when nothing remains;
// at most 32 characters.
std::string sanitizeFileID(std::string_view classId);
std::filesystem::path classFilePath(const ServerContext& ctx, std::string_view classId);
std::filesystem::path slotsFilePath(const ServerContext& ctx, std::string_view classId);
// The lock file that keeps a second program off the data folder.
std::filesystem::path dataLockPath(const ServerContext& ctx);

// --- Saving the current game ------------------------------------------------
// A save runs in two halves, so that the disk write and its flush happen after
// the state lock is released: `prepareSave` copies the game under the lock
// (journals shared, see class_text.h) and clears the save-pending flag;
// `writeSave` writes its text without the state lock. Writes are serialised
// among themselves, and a copy older than one already written is dropped, so
// the newest state always wins.
struct PendingSave {
  std::filesystem::path classFile;
  std::filesystem::path activeClassFile;
  std::string classId;
  std::string className;
  SaveCopy game;
  uint64_t sequence = 0;
};
PendingSave prepareSave(ServerContext& ctx) REQUIRES(ctx.state.mutex);
// Writes the class file and active_class.txt and records the outcome in the
// save health.
Status writeSave(const ServerContext& ctx, const PendingSave& pending);
// After a write made off the lock: a failed save sets the save-pending flag
// again, so the autosaver tries again at its next tick, and a change of the
// save health reaches the teacher console at the next broadcast.
void settleSave(ServerContext& ctx, const Status& written) EXCLUDES(ctx.state.mutex);
// Both halves under the state lock, for the save on Ctrl+C, which keeps the
// lock to the end of the process.
Status save(ServerContext& ctx) REQUIRES(ctx.state.mutex);

// Where a class goes when its data folder cannot take it (Ctrl+C with a full
// or missing disk): a new file named after the class and the time, with a
// number added when that name is taken, in the temp folder, or else in the
// home folder. It never replaces a file, not even one another program wrote
// the moment before. Returns the file written.
Result<std::filesystem::path> writeEmergencyCopy(const ServerContext& ctx, const PendingSave& pending);

// --- Save health --------------------------------------------------------------
// The teacher console's red bar: "存档写入失败：<reason>。…<data folder>…" while
// the last write into the data folder failed, empty once one succeeded.
std::string saveErrorText(const ServerContext& ctx);
// The bar's text for a reason, as the console window shows it too.
std::string saveErrorMessage(const ServerContext& ctx, std::string_view reason);

// The class named in active_class.txt, or the default class, or a new
// "default" game of the preset. `notice` tells the teacher when a class file
// could not be read (which file, and where it was kept); empty otherwise.
struct StartupClass {
  Game game;
  std::string notice;
};
StartupClass loadActiveClass(ServerContext& ctx, std::string_view presetName);
// The game of a class file, repaired by normalizeGame; nothing when the file
// is missing or broken.
std::optional<Game> loadClass(ServerContext& ctx, std::string_view classId);
// Repairs a game read from a file or slot in place (schema version, built-in
// events, missing maps, plain PINs replaced by their hashes).
void normalizeGame(Game& game, RandomSource& random);

// A game's entry in the class list, without the time of its file. Hold the
// state lock when the game is the current one.
ClassMeta classMetaOf(const Game& game);

// Every readable class file, most recently written first. Files are decoded
// again only when their size or modification time changed; the current
// class's entry is `current` (taken from the game in memory), with the time of
// its file. Needs no state lock.
std::vector<ClassMeta> listClasses(const ServerContext& ctx, const ClassMeta& current) EXCLUDES(ctx.state.mutex);

// The slots' names, times and summaries without their games, of the class
// with this id, for the teacher view; served from a cache while the slots
// file is unchanged. Needs no state lock.
//
// A slots file that is not a list of slots (cut short by a full disk or a
// pulled stick, edited by hand) is set aside as <file>.broken-<time> the
// first time it is read, here or by a slot command, and the teacher is told
// in the console window and the console's notice (teacherNotices).
std::vector<SaveSlot> listSlotSummaries(const ServerContext& ctx, std::string_view classId) EXCLUDES(ctx.state.mutex);
// While a slots file of the class set aside as broken lies in the slots
// folder: "此前保存的存档在已损坏的文件 <the newest one> 中", for the slot list and
// a slot that cannot be loaded; empty otherwise. Needs no state lock.
std::string brokenSlotsNote(const ServerContext& ctx, std::string_view classId) EXCLUDES(ctx.state.mutex);
// The console's notice: why the start-up class is not the one saved last,
// followed by the files set aside since start-up. Needs no state lock.
std::string teacherNotices(const ServerContext& ctx);

// A save slot in two halves, like a save: the copy of the current game is
// taken under the lock; the slots file is read, changed and written without
// it. Slot writes are serialised among themselves.
struct PendingSlot {
  std::filesystem::path slotsFile;
  SaveSlot slot;  // gameState empty: the game travels as a copy
  SaveCopy game;
};
PendingSlot prepareSlot(ServerContext& ctx, std::string name) REQUIRES(ctx.state.mutex);
// Stores the slot in the slots file, replacing one of the same name.
Status writeSlot(const ServerContext& ctx, const PendingSlot& pending);

// The game of the named slot of the class, ready to become the current game
// (normalised; class, name and version are the caller's to set); nothing when
// no slot of that name can be read.
std::optional<Game> readSlotGame(ServerContext& ctx, std::string_view classId, std::string_view name);

// The class file a class-list entry was read from: the file whose stored
// classId is exactly this one, found by its own name first and by reading the
// other class files after. Nothing when no class file stores it.
std::optional<std::filesystem::path> findClassFile(const ServerContext& ctx, std::string_view classId);
// The game of a class file, repaired by normalizeGame; nothing when the file
// is missing or broken.
std::optional<Game> loadClassFile(ServerContext& ctx, const std::filesystem::path& file);

// One autosaver tick: saves when the save-pending flag is set. Takes the
// lock to take the game's text, and writes after releasing it.
void autosaveTick(ServerContext& ctx) EXCLUDES(ctx.state.mutex);

}  // namespace qintara
