#include "storage/storage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>

#include "engine/new_game.h"
#include "platform/pin_hash.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "rules/presets.h"
#include "game/journal.h"
#include "storage/json_skim.h"
#include "base/logger.h"
#include "base/mutex.h"
#include "game/records_json.h"
#include "base/text.h"
#include "base/utf8_path.h"

namespace qintara {
namespace fs = std::filesystem;

// A file's identity for the caches: size and modification time. Outside the
// anonymous namespace, as StorageState below holds it.
struct FileStamp {
  uintmax_t size = 0;
  fs::file_time_type mtime{};
  bool operator==(const FileStamp&) const = default;
};

namespace {

constexpr const char* kActiveClassFile = "active_class.txt";
constexpr const char* kLogFile = "server.log";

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
  auto text = platform::readWholeFile(path);
  if (!text) return std::nullopt;
  auto game = decodeRecordText<Game>(*text);
  if (!game) return std::nullopt;
  ClassMeta meta = classMetaOf(*game);
  meta.updatedAt = localMinuteOf(stamp.mtime);
  return meta;
}

// A slot of a slots file as skimming finds it: its name, time and summary,
// and its text in the file, the game not parsed.
struct SkimmedSlot {
  SaveSlot heading;  // gameState empty
  std::string_view text;
};

std::string memberString(const std::vector<SkimmedMember>& members, std::string_view key) {
  for (const SkimmedMember& m : members) {
    if (m.key.size() != key.size() + 2 || m.key.substr(1, key.size()) != key) continue;
    auto value = parseJSON(m.value);
    if (value && value->is_string()) return value->get<std::string>();
  }
  return {};
}

// The slots of a slots file's text; nothing when it is not a list of slots.
// A file of several whole games is skimmed, not parsed: a slot's game is
// read only when that slot is loaded.
std::optional<std::vector<SkimmedSlot>> skimSlots(std::string_view fileText) {
  auto elements = skimListElements(fileText);
  if (!elements) return std::nullopt;
  std::vector<SkimmedSlot> slots;
  for (std::string_view element : *elements) {
    auto members = skimObjectMembers(element);
    if (!members) return std::nullopt;
    SkimmedSlot slot;
    slot.heading.name = memberString(*members, "name");
    slot.heading.savedAt = memberString(*members, "savedAt");
    slot.heading.summary = memberString(*members, "summary");
    slot.text = element;
    slots.push_back(std::move(slot));
  }
  return slots;
}

// What reading a class file gave.
struct ClassFileRead {
  enum class Kind { missing, broken, game } kind = Kind::missing;
  std::optional<Game> game;
  std::string error;
};

ClassFileRead readClassFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  auto text = platform::readWholeFile(path);
  if (!text) return {ClassFileRead::Kind::broken, std::nullopt, "unreadable"};
  auto game = decodeRecordText<Game>(*text);
  if (!game) return {ClassFileRead::Kind::broken, std::nullopt, game.error()};
  return {ClassFileRead::Kind::game, std::move(*game), {}};
}

std::string fileNameOf(const fs::path& path) { return pathToUtf8(path.filename()); }

// Marks the name of a file set aside: <file name>.broken-<date>-<time>.
constexpr const char* kBrokenMark = ".broken-";

// Files set aside under one name and second, at most.
constexpr int kAsideNamesPerSecond = 100;

// Keeps a file that could not be read (a class file, a slots file) out of the
// way of the next save, so that it is never overwritten unnoticed, nor does it
// replace a file set aside before. Returns where it went (nothing when it
// could not be moved).
std::optional<fs::path> setAsideBrokenFile(const ServerContext& ctx, const fs::path& path) {
  const std::string stem = pathToUtf8(path) + kBrokenMark + formatTime(ctx.clock->localTime(), "%Y%m%d-%H%M%S");
  std::error_code ec;
  for (int n = 1; n <= kAsideNamesPerSecond; ++n) {
    const fs::path aside = pathFromUtf8(n == 1 ? stem : strf("%s-%d", stem.c_str(), n));
    if (fs::exists(aside, ec) || ec) continue;
    fs::rename(path, aside, ec);
    if (ec) {
      logLine(strf("无法读取的文件 %s 无法另存 [改名为 %s：错误 %d（%s）]", pathToUtf8(path).c_str(),
                   pathToUtf8(aside).c_str(), ec.value(), ec.message().c_str()));
      return std::nullopt;
    }
    logLine(strf("无法读取的文件 %s 已另存为 %s", pathToUtf8(path).c_str(), pathToUtf8(aside).c_str()));
    return aside;
  }
  logLine(strf("无法读取的文件 %s 无法另存：同名的另存文件过多", pathToUtf8(path).c_str()));
  return std::nullopt;
}

constexpr const char* kSaveFailedFormat =
    "存档写入失败：%s。课堂数据暂存在内存中，请检查数据目录 %s（U 盘是否拔出、磁盘是否已满、是否只读）";
constexpr const char* kSaveRecovered = "存档已恢复正常写入。";
// Emergency copies of one class and second tried in one folder, at most.
constexpr int kEmergencyNamesPerFolder = 100;

// Why a folder of the data directory cannot take a file, when the folder
// itself is what is wrong.
constexpr const char* kMsgDataFolderGone = "数据目录不存在（U 盘可能已拔出）";
constexpr const char* kMsgCannotCreateDataFolderFormat = "无法在此处创建数据目录：%s";
constexpr const char* kMsgNotAFolderFormat = "数据目录中的 %s 不是文件夹";
constexpr const char* kMsgFolderCannotBeMadeFormat = "数据目录中的 %s 文件夹不存在，也无法重新创建：%s";
constexpr const char* kMsgFolderMadeAgainFormat = "数据目录中的 %s 文件夹不见了，已重新创建";
constexpr const char* kMsgDataFolderMadeFormat = "启动时无法创建的数据目录 %s 现已创建";

// Notices of files kept aside that the console shows, the newest.
constexpr size_t kNoticesKept = 10;

// What a broken slots file means for the teacher.
constexpr const char* kMsgSlotsKeptAsideFormat = "存档文件 %s 无法读取，原文件已另存为 %s，此前保存的存档都在其中。";
constexpr const char* kMsgSlotsInBrokenFileFormat = "此前保存的存档在已损坏的文件 %s 中";

// The failure to make the data folder where it was asked for: a folder the
// program may not write in (Program Files, a write-protected stick), unless
// the drive itself is missing.
Status dataFolderNotMade(const fs::path& dataDir, const Status& failed) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(dataDir, ec);
  const bool driveThere = !ec && fs::exists(absolute.root_path(), ec);
  if (!driveThere) return failed.withError(kMsgDataFolderGone);
  return failed.withError(strf(kMsgCannotCreateDataFolderFormat, failed.error().c_str()));
}

}  // namespace

// What storage keeps between calls, per server context.
struct StorageState {
  // The writer keeps, per class file, the number of the newest text on disk
  // (the texts are numbered under the state lock: ServerState::saveSequence).
  Mutex writeMutex;
  std::map<fs::path, uint64_t> newestWritten GUARDED_BY(writeMutex);

  // Class metadata and slot summaries are shown in every teacher view;
  // decoding whole class files for them on each broadcast would hold the
  // state lock for long, so they are kept until the file changes.
  struct ClassMetaCache {
    Mutex mutex;
    std::map<fs::path, std::pair<FileStamp, std::optional<ClassMeta>>> entries GUARDED_BY(mutex);
  } classMetaCache;

  // Whether the data folder was there once start-up had made it. One that
  // went later (a pulled stick) is never made again, elsewhere than the
  // teacher chose; one that could not be made is tried again at each write.
  std::atomic<bool> dataFolderWasThere{false};

  // The save health: the reason of the last failed write into the data
  // folder, empty after a successful one.
  struct Health {
    Mutex mutex;
    std::string failure GUARDED_BY(mutex);
    // Set when `failure` went from empty to set or back; taken by settleSave.
    std::atomic<bool> changed{false};
  } health;

  // The text of each company as the last save wrote it.
  ClassTextCache classTexts;

  // Slot files are read, changed and written whole, and set aside when
  // broken; one at a time.
  Mutex slotsMutex;

  // What the teacher was told since start-up about files kept aside (a
  // broken slots file); the console shows them beside the start-up notice.
  struct Notices {
    Mutex mutex;
    std::vector<std::string> texts GUARDED_BY(mutex);
  } notices;

  struct SlotSummaryCache {
    Mutex mutex;
    fs::path path GUARDED_BY(mutex);
    std::optional<FileStamp> stamp GUARDED_BY(mutex);
    std::vector<SaveSlot> summaries GUARDED_BY(mutex);
  } slotSummaryCache;
};

namespace {

// Records the outcome of a write into the data folder. The first failure,
// a change of its reason and the recovery are logged (the failure with the
// operation, path and error behind it) and shown in the console window once
// each, not every retry.
void recordWrite(const ServerContext& ctx, const Status& written) {
  auto& health = ctx.storage.get().health;
  MutexLock guard(health.mutex);
  if (written) {
    if (health.failure.empty()) return;
    health.failure.clear();
    health.changed = true;
    logLine(kSaveRecovered);
    platform::writeConsole(platform::ConsoleStream::output, std::string(kSaveRecovered) + "\n");
    return;
  }
  if (health.failure == written.error()) return;
  const std::string message = saveErrorMessage(ctx, written.error());
  logLine(written.withError(message).logText());
  platform::writeConsoleWarning(platform::ConsoleStream::output, message + "\n");
  health.failure = written.error();
  health.changed = true;
}

// Tells the teacher of a file kept aside: the log, the console window and,
// from the next view on, the console page.
void announce(const ServerContext& ctx, const std::string& notice) {
  logLine(notice);
  platform::writeConsoleWarning(platform::ConsoleStream::output, "  [!] " + notice + "\n");
  auto& notices = ctx.storage.get().notices;
  MutexLock guard(notices.mutex);
  if (notices.texts.size() >= kNoticesKept) notices.texts.erase(notices.texts.begin());
  notices.texts.push_back(notice);
}

// The failure of a write into `folder` (the data directory or one of its
// folders), told for what failed when a folder is what is wrong: the data
// directory gone, or a file in the folder's place. Otherwise the reason of
// the write stands (disk full, read-only...).
Status explainFolder(const ServerContext& ctx, const fs::path& folder, const Status& failed) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return failed;
  if (!fs::is_directory(ctx.dataDir, ec)) return failed.withError(kMsgDataFolderGone);
  if (fs::exists(folder, ec)) return failed.withError(strf(kMsgNotAFolderFormat, fileNameOf(folder).c_str()));
  return failed;
}

// Writes a file of `folder` through `write`. A folder that is missing is made
// (again) and the write tried once more: a folder of the data directory
// deleted while the program ran, or the data folder itself when it could not
// be made at start-up. A data folder that was there and went is not.
Status writeInFolder(const ServerContext& ctx, const fs::path& folder, const std::function<Status()>& write) {
  Status written = write();
  if (written) return written;
  std::error_code ec;
  const bool dataFolderThere = fs::is_directory(ctx.dataDir, ec);
  const bool remake = dataFolderThere || !ctx.storage.get().dataFolderWasThere;
  if (fs::exists(folder, ec) || !remake) return explainFolder(ctx, folder, written);
  Status made = platform::makeFolders(folder);
  const std::string name = fileNameOf(folder);
  if (!dataFolderThere) {
    if (!made) return dataFolderNotMade(ctx.dataDir, made);
    ctx.storage.get().dataFolderWasThere = true;
    logLine(strf(kMsgDataFolderMadeFormat, pathToUtf8(ctx.dataDir).c_str()));
  } else if (!made) {
    return made.withError(strf(kMsgFolderCannotBeMadeFormat, name.c_str(), made.error().c_str()));
  } else {
    logLine(strf(kMsgFolderMadeAgainFormat, name.c_str()));
  }
  return write();
}

}  // namespace

Status initStorage(ServerContext& ctx, const fs::path& dataDir) {
  setLogFile(nullptr);
  ctx.dataDir = dataDir;
  std::error_code ec;
  fs::path absolute = fs::absolute(dataDir, ec);
  if (!ec) {
    std::string text = pathToUtf8(absolute);
    if (text.size() >= 2 && (text[0] == 'C' || text[0] == 'c') && text[1] == ':') ctx.dataDirOnC = true;
  }
  Status made = Status::success();
  fs::path failedFolder;
  for (const char* name : {"classes", "slots"}) {
    Status folder = platform::makeFolders(dataDir / name);
    if (!folder && made) made = folder, failedFolder = dataDir / name;
  }
  if (std::FILE* log = platform::openForAppend(dataDir / kLogFile)) setLogFile(log);
  Status writable = made ? platform::probeWritable(dataDir / "classes") : made;
  ctx.storage.get().dataFolderWasThere = fs::is_directory(dataDir, ec);
  if (writable) return writable;
  if (!ctx.storage.get().dataFolderWasThere) {
    writable = dataFolderNotMade(dataDir, writable);
  } else {
    writable = explainFolder(ctx, made ? dataDir / "classes" : failedFolder, writable);
  }
  logLine("数据目录不可写：" + writable.logText());
  auto& health = ctx.storage.get().health;
  MutexLock guard(health.mutex);
  health.failure = writable.error();
  return writable;
}

void removeLeftoverTemporaries(const ServerContext& ctx) {
  for (const fs::path& folder : {ctx.dataDir, ctx.dataDir / "classes", ctx.dataDir / "slots"}) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      if (path.extension() != platform::kTempSuffix || it->is_directory(ec)) continue;
      if (platform::removeFile(path)) logLine("已清除未完成的临时文件 " + pathToUtf8(path));
    }
  }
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

fs::path dataLockPath(const ServerContext& ctx) { return ctx.dataDir / "qintara.lock"; }

PendingSave prepareSave(ServerContext& ctx) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& game = live.game();
  game.schemaVer = 2;
  PendingSave pending;
  pending.classFile = classFilePath(ctx, game.classId);
  pending.activeClassFile = ctx.dataDir / kActiveClassFile;
  pending.classId = game.classId;
  pending.className = game.className;
  pending.game = copyForSave(game);
  pending.sequence = ++ctx.state.saveSequence;
  ctx.state.savePending = false;
  return pending;
}

Status writeSave(const ServerContext& ctx, const PendingSave& pending) {
  StorageState& storage = ctx.storage.get();
  Status written = Status::success();
  {
    MutexLock guard(storage.writeMutex);
    auto& newest = storage.newestWritten[pending.classFile];
    if (pending.sequence < newest) return Status::success();  // a newer state is already on disk
    newest = pending.sequence;
    const std::string text = storage.classTexts.classText(pending.game);
    written = writeInFolder(ctx, pending.classFile.parent_path(),
                            [&] { return platform::replaceFileDurably(pending.classFile, text); });
    if (written)
      written = writeInFolder(ctx, ctx.dataDir, [&] { return platform::replaceFileDurably(pending.activeClassFile, pending.classId); });
  }
  recordWrite(ctx, written);
  return written;
}

void settleSave(ServerContext& ctx, const Status& written) {
  const bool healthChanged = ctx.storage.get().health.changed.exchange(false);
  if (written && !healthChanged) return;
  StateLock locked(ctx.state);
  if (!written) ctx.state.savePending = true;
  // The console learns of a failure, or of its end, at the next broadcast.
  if (healthChanged) ctx.state.broadcastPending = true;
}

Status save(ServerContext& ctx) {
  Status written = writeSave(ctx, prepareSave(ctx));
  if (!written) ctx.state.savePending = true;
  return written;
}

Result<fs::path> writeEmergencyCopy(const ServerContext& ctx, const PendingSave& pending) {
  // Two programs stopped in the same second may both write the class of the
  // same name: a name already taken gets a number, and the file is created
  // only where none exists, never over another program's copy.
  const std::string stem = strf("Qintara紧急存档_%s_%s", sanitizeFileID(pending.classId).c_str(),
                                formatTime(ctx.clock->localTime(), "%Y%m%d-%H%M%S").c_str());
  const std::string text = ctx.storage.get().classTexts.classText(pending.game);
  std::vector<fs::path> folders;
  std::error_code ec;
  if (fs::path temp = fs::temp_directory_path(ec); !ec) folders.push_back(temp);
  if (auto home = platform::homeFolder()) folders.push_back(*home);
  std::string reasons;
  for (const fs::path& folder : folders) {
    Status written = Status::success();
    for (int n = 1; n <= kEmergencyNamesPerFolder; ++n) {
      const fs::path target = folder / pathFromUtf8(n == 1 ? stem + ".json" : strf("%s-%d.json", stem.c_str(), n));
      if (fs::exists(target, ec)) continue;
      written = platform::createFileDurably(target, text);
      if (written) return target;
      if (!fs::exists(target, ec)) break;  // not taken by another program: this folder cannot take it
    }
    if (written) written = Status::failure("同名紧急存档过多");
    logLine("紧急存档无法写入 " + pathToUtf8(folder) + "：" + written.logText());
    reasons += (reasons.empty() ? "" : "；") + pathToUtf8(folder) + "：" + written.error();
  }
  if (reasons.empty()) reasons = "找不到临时文件夹和用户文件夹";
  return Result<fs::path>::failure(reasons);
}

std::string saveErrorMessage(const ServerContext& ctx, std::string_view reason) {
  return strf(kSaveFailedFormat, std::string(reason).c_str(), pathToUtf8(ctx.dataDir).c_str());
}

std::string saveErrorText(const ServerContext& ctx) {
  auto& health = ctx.storage.get().health;
  MutexLock guard(health.mutex);
  return health.failure.empty() ? std::string() : saveErrorMessage(ctx, health.failure);
}

std::optional<Game> loadClassFile(ServerContext& ctx, const fs::path& file) {
  ClassFileRead read = readClassFile(file);
  if (read.kind == ClassFileRead::Kind::broken)
    logLine(strf("loadClass %s failed: %s", pathToUtf8(file).c_str(), read.error.c_str()));
  if (read.kind != ClassFileRead::Kind::game) return std::nullopt;
  Game& game = *read.game;
  normalizeGame(game, *ctx.random);
  logLine(strf("已恢复班级存档 [%s]：%s，共 %d 家企业", game.className.c_str(), periodLabel(game).c_str(),
               static_cast<int>(game.companies.size())));
  return std::move(game);
}

std::optional<Game> loadClass(ServerContext& ctx, std::string_view classId) {
  return loadClassFile(ctx, classFilePath(ctx, classId));
}

StartupClass loadActiveClass(ServerContext& ctx, std::string_view presetName) {
  std::string id = kDefaultClassID;
  if (auto text = platform::readWholeFile(ctx.dataDir / kActiveClassFile)) {
    const std::string_view name = trimUnicodeSpace(*text);
    if (!name.empty()) id = sanitizeFileID(name);
  }
  std::string notice;
  const fs::path active = classFilePath(ctx, id);
  if (auto game = loadClassFile(ctx, active)) return {std::move(*game), notice};
  if (readClassFile(active).kind == ClassFileRead::Kind::broken && id != kDefaultClassID)
    notice = strf("班级存档 %s 无法读取，原文件保留在 %s。", fileNameOf(active).c_str(),
                  pathToUtf8(active.parent_path()).c_str());
  // The active class is gone or broken: fall back to the default class file
  // when it is readable, and never overwrite a broken one unnoticed.
  const fs::path fallback = classFilePath(ctx, kDefaultClassID);
  if (id != kDefaultClassID) {
    if (auto game = loadClassFile(ctx, fallback)) return {std::move(*game), notice + "已改用默认班级。"};
  }
  if (readClassFile(fallback).kind == ClassFileRead::Kind::broken) {
    if (auto aside = setAsideBrokenFile(ctx, fallback)) {
      notice += strf("班级存档 %s 无法读取，原文件已另存为 %s。", fileNameOf(fallback).c_str(),
                     pathToUtf8(*aside).c_str());
    } else {
      notice += strf("班级存档 %s 无法读取，也无法另存，请手动备份 %s。", fileNameOf(fallback).c_str(),
                     pathToUtf8(fallback).c_str());
    }
  }
  if (!notice.empty()) notice += "已新建默认班级。";
  return {newGame(kDefaultClassID, kDefaultClassName, presetName), notice};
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

namespace {

// Reads the slots file into `text` and skims its slots (slices of `text`). A
// missing file has no slots. A file that is not a list of slots (cut short,
// edited by hand) is set aside, the teacher is told where, and it then has no
// slots. A file that cannot be read now, or not be set aside, is a failure:
// it must not be replaced by a list that would lack its slots.
Result<std::vector<SkimmedSlot>> readSlotsFile(const ServerContext& ctx, StorageState& storage, const fs::path& path,
                                               std::string& text) REQUIRES(storage.slotsMutex) {
  using R = Result<std::vector<SkimmedSlot>>;
  const std::string name = fileNameOf(path);
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (ec) return R::failure("无法读取存档文件 " + name);
  if (!exists) return std::vector<SkimmedSlot>{};
  auto read = platform::readWholeFile(path);
  if (!read) return R::failure("无法读取存档文件 " + name);
  text = std::move(*read);
  if (auto slots = skimSlots(text)) return std::move(*slots);
  auto aside = setAsideBrokenFile(ctx, path);
  if (!aside) return R::failure("存档文件 " + name + " 已损坏且无法另存");
  announce(ctx, strf(kMsgSlotsKeptAsideFormat, name.c_str(), pathToUtf8(*aside).c_str()));
  return std::vector<SkimmedSlot>{};
}

}  // namespace

std::vector<SaveSlot> listSlotSummaries(const ServerContext& ctx, std::string_view classId) {
  const fs::path path = slotsFilePath(ctx, classId);
  StorageState& storage = ctx.storage.get();
  auto& cache = storage.slotSummaryCache;
  {
    auto stamp = stampOf(path);
    MutexLock guard(cache.mutex);
    if (cache.path == path && cache.stamp == stamp) return cache.summaries;
  }
  std::vector<SaveSlot> summaries;
  std::optional<FileStamp> stamp;
  {
    MutexLock guard(storage.slotsMutex);
    std::string text;
    if (auto slots = readSlotsFile(ctx, storage, path, text)) {
      for (SkimmedSlot& slot : *slots) summaries.push_back(std::move(slot.heading));
    }
    stamp = stampOf(path);  // after a broken file went aside: none
  }
  MutexLock guard(cache.mutex);
  cache.path = path;
  cache.stamp = stamp;
  cache.summaries = summaries;
  return summaries;
}

std::string brokenSlotsNote(const ServerContext& ctx, std::string_view classId) {
  const fs::path file = slotsFilePath(ctx, classId);
  const std::string prefix = fileNameOf(file) + kBrokenMark;
  // The names end in the time they were set aside: the greatest is the newest.
  std::string newest;
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = fileNameOf(it->path());
    if (name.starts_with(prefix) && name > newest) newest = name;
  }
  if (newest.empty()) return {};
  return strf(kMsgSlotsInBrokenFileFormat, pathToUtf8(file.parent_path() / pathFromUtf8(newest)).c_str());
}

std::string teacherNotices(const ServerContext& ctx) {
  std::string out = ctx.startupNotice;
  auto& notices = ctx.storage.get().notices;
  MutexLock guard(notices.mutex);
  for (const std::string& text : notices.texts) out += text;
  return out;
}

PendingSlot prepareSlot(ServerContext& ctx, std::string name) {
  GameUnderLock live = GameUnderLock::of(ctx.state);
  Game& game = live.game();
  game.schemaVer = 2;
  PendingSlot pending;
  pending.slotsFile = slotsFilePath(ctx, game.classId);
  pending.slot.name = std::move(name);
  pending.slot.savedAt = ctx.clock->localDateTime();
  pending.slot.summary = strf("%s · 共%d家企业", periodLabel(game).c_str(), static_cast<int>(game.companies.size()));
  pending.game = copyForSave(game);
  return pending;
}

Status writeSlot(const ServerContext& ctx, const PendingSlot& pending) {
  StorageState& storage = ctx.storage.get();
  MutexLock guard(storage.slotsMutex);
  // The other slots keep their text as read: slices of `existing`.
  std::string existing;
  auto slots = readSlotsFile(ctx, storage, pending.slotsFile, existing);
  if (!slots) return Status::failure(slots.error());
  SaveSlot slot = pending.slot;
  slot.gameState = gameOf(pending.game);
  const std::string slotText = slotFileText(slot);
  std::vector<std::string_view> texts;
  bool replaced = false;
  for (const SkimmedSlot& kept : *slots) {
    const bool same = !replaced && kept.heading.name == slot.name;
    texts.push_back(same ? std::string_view(slotText) : kept.text);
    replaced = replaced || same;
  }
  if (!replaced) texts.push_back(slotText);
  const std::string fileText = slotsFileText(texts);
  Status written = writeInFolder(ctx, pending.slotsFile.parent_path(),
                                 [&] { return platform::replaceFileDurably(pending.slotsFile, fileText); });
  recordWrite(ctx, written);
  return written;
}

std::optional<Game> readSlotGame(ServerContext& ctx, std::string_view classId, std::string_view name) {
  StorageState& storage = ctx.storage.get();
  std::string text;
  std::optional<SaveSlot> found;
  {
    MutexLock guard(storage.slotsMutex);
    auto slots = readSlotsFile(ctx, storage, slotsFilePath(ctx, classId), text);
    if (!slots) return std::nullopt;
    for (const SkimmedSlot& skimmed : *slots) {
      if (skimmed.heading.name != name) continue;
      auto slot = decodeRecordText<SaveSlot>(skimmed.text);
      if (!slot) return std::nullopt;
      found = std::move(*slot);
      break;
    }
  }
  if (!found) return std::nullopt;
  normalizeGame(found->gameState, *ctx.random);
  return std::move(found->gameState);
}

std::optional<fs::path> findClassFile(const ServerContext& ctx, std::string_view classId) {
  auto stores = [&](const fs::path& path) {
    ClassFileRead read = readClassFile(path);
    return read.kind == ClassFileRead::Kind::game && read.game->classId == classId;
  };
  const fs::path own = classFilePath(ctx, classId);
  if (stores(own)) return own;
  std::error_code ec;
  for (fs::directory_iterator it(ctx.dataDir / "classes", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".json" || path == own || it->is_directory(ec)) continue;
    if (stores(path)) return path;
  }
  return std::nullopt;
}

void autosaveTick(ServerContext& ctx) {
  std::optional<PendingSave> pending;
  {
    StateLock locked(ctx.state);
    if (ctx.state.savePending) pending = prepareSave(ctx);
  }
  if (!pending) return;
  settleSave(ctx, writeSave(ctx, *pending));
}

}  // namespace qintara
