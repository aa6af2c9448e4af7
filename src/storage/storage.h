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

#include "types/records.h"
#include "types/result.h"
#include "types/server_context.h"

namespace qintara {

// Remembers the data directory, creates its folders, sets the on-drive-C flag
// and sends the log to server.log. Fails, with a message naming the path, when
// a folder cannot be made or the log cannot be written: every save would fail.
Status initStorage(ServerContext& ctx, const std::filesystem::path& dataDir);

// Only ASCII letters, digits, '-' and '_'; "default" when nothing remains;
// at most 32 characters.
std::string sanitizeFileID(std::string_view classId);
std::filesystem::path classFilePath(const ServerContext& ctx, std::string_view classId);
std::filesystem::path slotsFilePath(const ServerContext& ctx, std::string_view classId);

// Writes the current game to its class file and names it in active_class.txt;
// clears the save-pending flag.
void save(ServerContext& ctx) REQUIRES(stateLock);

// The two halves of `save`, so that the disk write and its flush happen after
// the state lock is released: `prepareSave` takes the game's text under the
// lock and clears the flag; `writeSave` writes it without the state lock.
// Writes are serialised among themselves, and a text older than one already
// written is dropped, so the newest state always wins.
struct PendingSave {
  std::filesystem::path classFile;
  std::filesystem::path activeClassFile;
  std::string classId;
  std::string text;
  uint64_t sequence = 0;
};
PendingSave prepareSave(ServerContext& ctx) REQUIRES(stateLock);
void writeSave(const ServerContext& ctx, const PendingSave& pending);

// The class named in active_class.txt, or a new "default" game of the preset.
Game loadActiveClass(ServerContext& ctx, std::string_view presetName);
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
std::vector<ClassMeta> listClasses(const ServerContext& ctx, const ClassMeta& current) EXCLUDES(stateLock);

// The current class's save slots (empty when the file is missing or broken).
std::vector<SaveSlot> loadSlots(const ServerContext& ctx) REQUIRES(stateLock);
// The slots' names, times and summaries without their games, of the class
// with this id, for the teacher view; served from a cache while the slots
// file is unchanged. Needs no state lock.
std::vector<SaveSlot> listSlotSummaries(const ServerContext& ctx, std::string_view classId) EXCLUDES(stateLock);
// Writes a copy of the current game under the name.
void saveSlot(ServerContext& ctx, std::string_view name) REQUIRES(stateLock);
// Makes the named slot's game the current game.
bool loadSlot(ServerContext& ctx, std::string_view name) REQUIRES(stateLock);

// One autosaver tick: saves when the save-pending flag is set. Takes the
// lock to take the game's text, and writes after releasing it.
void autosaveTick(ServerContext& ctx) EXCLUDES(stateLock);

}  // namespace qintara
