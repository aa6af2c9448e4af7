#include "storage/storage.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/new_game.h"
#include "platform/pin_hash.h"
#include "platform/platform.h"
#include "rules/presets.h"
#include "types/journal.h"
#include "types/logger.h"
#include "types/mutex.h"
#include "types/records_json.h"
#include "types/text.h"
#include "types/utf8_path.h"

namespace qintara {
namespace fs = std::filesystem;
namespace {

constexpr const char* kActiveClassFile = "active_class.txt";
constexpr const char* kLogFile = "server.log";

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// A file's identity for the caches: size and modification time.
struct FileStamp {
  uintmax_t size = 0;
  fs::file_time_type mtime{};
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const fs::path& path) {
  std::error_code ec;
  FileStamp stamp;
  stamp.size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  stamp.mtime = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return stamp;
}

std::string localMinuteOf(fs::file_time_type mtime) {
  auto sys = std::chrono::file_clock::to_sys(mtime);
  auto t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  return formatTime(localTimeOf(t), "%Y-%m-%d %H:%M");
}

}  // namespace

ClassMeta classMetaOf(const Game& game) {
  ClassMeta meta;
  meta.id = game.classId;
  meta.name = game.className;
  meta.summary = strf("%s · %d家企业", periodLabel(game).c_str(), static_cast<int>(game.companies.size()));
  return meta;
}

namespace {

std::optional<ClassMeta> readClassMeta(const fs::path& path, const FileStamp& stamp) {
  auto text = readFile(path);
  if (!text) return std::nullopt;
  auto game = decodeRecordText<Game>(*text);
  if (!game) return std::nullopt;
  ClassMeta meta = classMetaOf(*game);
  meta.updatedAt = localMinuteOf(stamp.mtime);
  return meta;
}

Result<std::vector<SaveSlot>> readSlotsFile(const fs::path& path) {
  auto text = readFile(path);
  if (!text) return Result<std::vector<SaveSlot>>::failure("unreadable");
  return decodeRecordText<std::vector<SaveSlot>>(*text);
}

void writeSlots(const ServerContext& ctx, const std::vector<SaveSlot>& slots) REQUIRES(stateLock) {
  auto path = slotsFilePath(ctx, ctx.state.game().classId);
  if (Status st = platform::replaceFileDurably(path, toIndentedJSONText(slots)); !st)
    logLine("save slots failed: " + st.error());
}

// A deep copy of a game through its JSON form (the in-memory snapshots and
// lastOp are not part of it).
Result<Game> copyThroughJSON(const Game& game) {
  Json j = game;
  return decodeRecord<Game>(j);
}

// Keeps a class file that could not be read out of the way of the next save,
// so a broken default class is never overwritten unnoticed.
void setAsideBrokenFile(const ServerContext& ctx, const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  fs::path aside = path;
  aside += ".broken-" + formatTime(ctx.clock->localTime(), "%Y%m%d-%H%M%S");
  fs::rename(path, aside, ec);
  logLine(strf("无法读取的班级存档已另存为 %s", pathToUtf8(aside).c_str()));
}

}  // namespace

// What storage keeps between calls, per server context.
struct StorageState {
  // Save texts are numbered under the state lock; the writer keeps, per class
  // file, the number of the newest text on disk.
  uint64_t saveSequence GUARDED_BY(stateLock) = 0;
  Mutex writeMutex;
  std::map<fs::path, uint64_t> newestWritten GUARDED_BY(writeMutex);

  // Class metadata and slot summaries are shown in every teacher view;
  // decoding whole class files for them on each broadcast would hold the
  // state lock for long, so they are kept until the file changes.
  struct ClassMetaCache {
    Mutex mutex;
    std::map<fs::path, std::pair<FileStamp, std::optional<ClassMeta>>> entries GUARDED_BY(mutex);
  } classMetaCache;

  struct SlotSummaryCache {
    Mutex mutex;
    fs::path path GUARDED_BY(mutex);
    std::optional<FileStamp> stamp GUARDED_BY(mutex);
    std::vector<SaveSlot> summaries GUARDED_BY(mutex);
  } slotSummaryCache;
};

Status initStorage(ServerContext& ctx, const fs::path& dataDir) {
  setLogFile(nullptr);
  ctx.dataDir = dataDir;
  std::error_code ec;
  fs::path absolute = fs::absolute(dataDir, ec);
  if (!ec) {
    std::string text = pathToUtf8(absolute);
    if (text.size() >= 2 && (text[0] == 'C' || text[0] == 'c') && text[1] == ':') ctx.dataDirOnC = true;
  }
  for (const char* folder : {"classes", "slots"}) {
    fs::create_directories(dataDir / folder, ec);
    if (ec) return Status::failure(strf("无法创建数据目录 %s", pathToUtf8(dataDir / folder).c_str()));
  }
  std::FILE* log = platform::openForAppend(dataDir / kLogFile);
  if (!log) return Status::failure(strf("无法写入数据目录中的日志文件 %s", pathToUtf8(dataDir / kLogFile).c_str()));
  setLogFile(log);
  return Status::success();
}

std::string sanitizeFileID(std::string_view classId) {
  std::string out;
  for (char c : classId) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep) out += c;
  }
  if (out.empty()) return kDefaultClassID;
  if (out.size() > 32) out.resize(32);
  return out;
}

fs::path classFilePath(const ServerContext& ctx, std::string_view classId) {
  return ctx.dataDir / "classes" / (sanitizeFileID(classId) + ".json");
}

fs::path slotsFilePath(const ServerContext& ctx, std::string_view classId) {
  return ctx.dataDir / "slots" / (sanitizeFileID(classId) + "_slots.json");
}

PendingSave prepareSave(ServerContext& ctx) {
  Game& game = ctx.state.game();
  game.schemaVer = 2;
  PendingSave pending;
  pending.classFile = classFilePath(ctx, game.classId);
  pending.activeClassFile = ctx.dataDir / kActiveClassFile;
  pending.classId = game.classId;
  pending.text = toIndentedJSONText(game);
  pending.sequence = ++ctx.storage.get().saveSequence;
  ctx.state.savePending = false;
  return pending;
}

void writeSave(const ServerContext& ctx, const PendingSave& pending) {
  StorageState& storage = ctx.storage.get();
  MutexLock guard(storage.writeMutex);
  auto& newest = storage.newestWritten[pending.classFile];
  if (pending.sequence < newest) return;  // a newer state is already on disk
  newest = pending.sequence;
  if (Status st = platform::replaceFileDurably(pending.classFile, pending.text); !st)
    logLine("save class file failed: " + st.error());
  if (Status st = platform::replaceFileDurably(pending.activeClassFile, pending.classId); !st)
    logLine("save active class failed: " + st.error());
}

void save(ServerContext& ctx) {
  writeSave(ctx, prepareSave(ctx));
}

std::optional<Game> loadClass(ServerContext& ctx, std::string_view classId) {
  auto text = readFile(classFilePath(ctx, classId));
  if (!text) return std::nullopt;
  auto game = decodeRecordText<Game>(*text);
  if (!game) {
    logLine(strf("loadClass %s failed: %s", std::string(classId).c_str(), game.error().c_str()));
    return std::nullopt;
  }
  normalizeGame(*game, *ctx.random);
  logLine(strf("已恢复班级存档 [%s]：%s，共 %d 家企业", game->className.c_str(), periodLabel(*game).c_str(),
               static_cast<int>(game->companies.size())));
  return std::move(*game);
}

Game loadActiveClass(ServerContext& ctx, std::string_view presetName) {
  std::string id = kDefaultClassID;
  if (auto text = readFile(ctx.dataDir / kActiveClassFile)) {
    const std::string_view name = trimUnicodeSpace(*text);
    if (!name.empty()) id = sanitizeFileID(name);
  }
  if (auto game = loadClass(ctx, id)) return std::move(*game);
  // The active class is gone or broken: fall back to the default class file
  // when it is readable, and never overwrite a broken one unnoticed.
  if (id != kDefaultClassID) {
    if (auto game = loadClass(ctx, kDefaultClassID)) return std::move(*game);
  }
  setAsideBrokenFile(ctx, classFilePath(ctx, kDefaultClassID));
  return newGame(kDefaultClassID, kDefaultClassName, presetName);
}

void normalizeGame(Game& game, RandomSource& random) {
  if (game.schemaVer < 2) game.schemaVer = 2;
  if (game.customEvents.empty()) game.customEvents = builtinEvents();
  for (auto& company : game.companies) {
    company.snapshots.clear();
    company.lastOp = 0;
    for (auto& [role, member] : company.members)
      if (isPlainPin(member.pin)) member.pin = hashPin(member.pin, random);
  }
  for (auto& student : game.roster)
    if (isPlainPin(student.pin)) student.pin = hashPin(student.pin, random);
}

std::vector<ClassMeta> listClasses(const ServerContext& ctx, const ClassMeta& current) {
  std::vector<ClassMeta> out;
  std::error_code ec;
  fs::directory_iterator it(ctx.dataDir / "classes", ec);
  if (ec) return out;
  // The current class is saved every few seconds while students act; its
  // entry comes from the game in memory, which the file only follows.
  const fs::path currentFile = classFilePath(ctx, current.id);
  auto& classMetaCache = ctx.storage.get().classMetaCache;
  MutexLock guard(classMetaCache.mutex);
  std::map<fs::path, std::pair<FileStamp, std::optional<ClassMeta>>> seen;
  for (const auto& entry : it) {
    const fs::path& path = entry.path();
    if (entry.is_directory(ec) || path.extension() != ".json") continue;
    auto stamp = stampOf(path);
    if (!stamp) continue;
    auto cached = classMetaCache.entries.find(path);
    std::optional<ClassMeta> meta;
    if (path == currentFile) {
      meta = current;
      meta->updatedAt = localMinuteOf(stamp->mtime);
    } else if (cached != classMetaCache.entries.end() && cached->second.first == *stamp) {
      meta = cached->second.second;
    } else {
      meta = readClassMeta(path, *stamp);
    }
    seen[path] = {*stamp, meta};
    if (meta) out.push_back(*meta);
  }
  classMetaCache.entries = std::move(seen);
  std::sort(out.begin(), out.end(), [](const ClassMeta& a, const ClassMeta& b) { return a.updatedAt > b.updatedAt; });
  return out;
}

std::vector<SaveSlot> loadSlots(const ServerContext& ctx) {
  auto slots = readSlotsFile(slotsFilePath(ctx, ctx.state.game().classId));
  return slots ? std::move(*slots) : std::vector<SaveSlot>{};
}

std::vector<SaveSlot> listSlotSummaries(const ServerContext& ctx, std::string_view classId) {
  const fs::path path = slotsFilePath(ctx, classId);
  auto stamp = stampOf(path);
  auto& slotSummaryCache = ctx.storage.get().slotSummaryCache;
  MutexLock guard(slotSummaryCache.mutex);
  if (slotSummaryCache.path == path && slotSummaryCache.stamp == stamp) return slotSummaryCache.summaries;
  std::vector<SaveSlot> summaries;
  if (auto slots = stamp ? readSlotsFile(path) : Result<std::vector<SaveSlot>>::failure("missing"); slots) {
    for (auto& slot : *slots) {
      slot.gameState = Game{};
      summaries.push_back(std::move(slot));
    }
  }
  slotSummaryCache.path = path;
  slotSummaryCache.stamp = stamp;
  slotSummaryCache.summaries = summaries;
  return summaries;
}

void saveSlot(ServerContext& ctx, std::string_view name) {
  std::vector<SaveSlot> slots = loadSlots(ctx);
  const Game& game = ctx.state.game();
  auto copy = copyThroughJSON(game);
  if (!copy) {
    logLine("save slot copy failed: " + copy.error());
    return;
  }
  SaveSlot slot;
  slot.name = name;
  slot.savedAt = ctx.clock->localDateTime();
  slot.summary = strf("%s · 共%d家企业", periodLabel(game).c_str(), static_cast<int>(game.companies.size()));
  slot.gameState = std::move(*copy);
  auto same = std::find_if(slots.begin(), slots.end(), [&](const SaveSlot& s) { return s.name == name; });
  if (same != slots.end()) {
    *same = std::move(slot);
  } else {
    slots.push_back(std::move(slot));
  }
  writeSlots(ctx, slots);
}

bool loadSlot(ServerContext& ctx, std::string_view name) {
  for (const auto& slot : loadSlots(ctx)) {
    if (slot.name != name) continue;
    auto copy = copyThroughJSON(slot.gameState);
    if (!copy) continue;
    normalizeGame(*copy, *ctx.random);
    const Game& current = ctx.state.game();
    copy->classId = current.classId;
    copy->className = current.className;
    copy->version = current.version + 1;
    ctx.state.setGame(std::move(*copy));
    return true;
  }
  return false;
}

void autosaveTick(ServerContext& ctx) {
  std::optional<PendingSave> pending;
  {
    StateLock locked(ctx.state);
    if (ctx.state.savePending) pending = prepareSave(ctx);
  }
  if (pending) writeSave(ctx, *pending);
}

}  // namespace qintara
