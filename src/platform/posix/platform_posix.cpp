// Linux implementation of the platform layer.
#include <arpa/inet.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/file_errors.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "base/utf8_path.h"

namespace qintara::platform {
namespace fs = std::filesystem;
namespace {

// What the teacher can do about a failed file operation, by its error number.
std::string reasonOf(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间已满";
    case EROFS:
      return "磁盘或 U 盘为只读";
    case EACCES:
    case EPERM:
      return "没有写入权限（目录只读或受保护）";
    case ENOENT:
      return "文件夹不存在";
    case ENOTDIR:
      return "路径中有同名文件占用了文件夹的位置";
    case EISDIR:
      return "同名文件夹占用了文件的位置";
    case ENODEV:
    case ENXIO:
      return "磁盘不存在或未就绪（U 盘可能已拔出）";
    case EIO:
      return "磁盘读写错误";
    case EBUSY:
    case ETXTBSY:
      return "文件正被其他程序占用";
    case EEXIST:
      return "同名文件已存在";
    case ENAMETOOLONG:
      return "路径太长";
    default:
      // Codes without their own sentence show the C library's text inside the generic sentence.
      return "操作失败（" + std::generic_category().message(err) + "）";
  }
}

// The failure of an operation on a path with the error number it gave.
Status failure(std::string_view operation, const fs::path& path, int err) {
  // The number is passed through twice: once to pick the teacher's sentence and once for the
  // system text in the log detail.
  return fileFailure(reasonOf(err), operation, path, err, std::generic_category().message(err));
}

fs::path uniqueTempPath(const fs::path& path) {
  static std::atomic<uint64_t> count{0};
  // Appends, for example, ".4711-3.tmp" to the full name. The process-wide counter keeps
  // concurrent writers in one process apart, and the pid keeps processes apart.
  return fs::path(path.native() + "." + std::to_string(::getpid()) + "-" + std::to_string(++count) + kTempSuffix);
}

}  // namespace

std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv) {
  // Linux arguments are bytes, UTF-8 on every current system.
  return std::vector<std::string>(argv, argv + argc);
}

void writeConsole(ConsoleStream stream, std::string_view text) {
  std::FILE* out = stream == ConsoleStream::output ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), out);
  // Flushed every time, so text appears at once even when stdout is a pipe.
  std::fflush(out);
}

void writeConsoleWarning(ConsoleStream stream, std::string_view text) {
  std::FILE* out = stream == ConsoleStream::output ? stdout : stderr;
  // Colour codes go only to a terminal; redirected output gets the plain text.
  if (!::isatty(::fileno(out))) return writeConsole(stream, text);
  // Bold red, with the reset code right after so later output keeps its normal colour.
  writeConsole(stream, "\x1b[1;31m" + std::string(text) + "\x1b[0m");
}

// A terminal window stays open after the program ends.
void holdConsoleOpen(std::string_view) {}

SleepBlocker::SleepBlocker() = default;
SleepBlocker::~SleepBlocker() = default;

void openBrowser(const std::string& url) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The parent waits only for the short-lived first child. The grandchild is orphaned and is
  // reaped by the system, not by this process.
  pid_t pid = fork();
  if (pid == 0) {
    // Double fork so the opener is never left as a zombie of ours.
    if (fork() == 0) {
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
      }
      // If xdg-open cannot be started, execlp returns and the grandchild falls through to _exit.
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
    }
    // Both children end with _exit, so no destructors or stdio buffers of the parent's copy run in
    // them.
    _exit(0);
  }
  if (pid > 0) {
    int status = 0;
    // Returns as soon as the first child exits, not when the browser has opened.
    waitpid(pid, &status, 0);
  }
}

void onInterrupt(void (*fn)()) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Blocked here so that every thread started later inherits the mask and the
  // signals reach only the waiting thread below.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, fn]() {
    int sig = 0;
    // sigwait needs the signals blocked, which the mask set above guarantees. The thread handles
    // one signal and then ends; later ones stay blocked and pending.
    sigwait(&set, &sig);
    fn();
  }).detach();
}

void limitHeapArenas() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 2);
#endif
}

void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void raiseOpenFileLimit() {
  constexpr rlim_t kEnough = 65536;
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
  // Never above the hard limit: with rlim_max 4096 the soft limit becomes 4096, and with an
  // unlimited maximum it becomes 65536.
  const rlim_t wanted = lim.rlim_max < kEnough ? lim.rlim_max : kEnough;
  if (lim.rlim_cur >= wanted) return;
  lim.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &lim);
}

std::optional<long> openFileLimit() {
  rlimit lim{};
  // An unlimited soft limit reports nothing, the same as a system without one.
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // Capped at 2^30 (1073741824) so the value fits a long on every target.
  return static_cast<long>(std::min<rlim_t>(lim.rlim_cur, 1 << 30));
}

std::optional<fs::path> executablePath() {
  std::error_code ec;
  // /proc/self/exe is a link to the running binary.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

std::optional<fs::path> homeFolder() {
  // An empty HOME counts as unset, and the password database is consulted instead.
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> desktopFolder() {
  auto home = homeFolder();
  if (!home) return std::nullopt;
  fs::path desktop = *home / "Desktop";
  std::error_code ec;
  if (!fs::is_directory(desktop, ec)) return std::nullopt;
  return desktop;
}

namespace {

// Writes the whole content to an open descriptor, flushes it to the disk and
// closes it; the failure names `path` and the step that failed.
Status writeAndClose(int fd, const fs::path& path, std::string_view content) {
  // Closes the descriptor on every failure path, so the caller never closes it again.
  auto fail = [&path, fd](std::string_view operation, int err) {
    ::close(fd);
    return failure(operation, path, err);
  };
  size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      // A write interrupted by a signal is retried; a short write continues from where it stopped.
      if (errno == EINTR) continue;
      return fail("写入", errno);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("刷新到磁盘", errno);
  // The descriptor is released even when close fails, so this path uses failure, not the closing
  // lambda.
  if (::close(fd) != 0) return failure("关闭", path, errno);
  return Status::success();
}

// Makes a rename or a new file in the folder durable.
void syncFolderOf(const fs::path& path) {
  // A bare file name lives in the current folder.
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

Status replaceFileDurably(const fs::path& path, std::string_view content) {
  const fs::path tmp = uniqueTempPath(path);
  // Created with mode 0644 and truncated; the unique name means no other writer uses this file.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failure("创建", tmp, errno);
  if (Status written = writeAndClose(fd, tmp, content); !written) {
    ::unlink(tmp.c_str());
    return written;
  }
  // On one file system, rename replaces the target in one step, so readers see the old file or the
  // new one, never part of either.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved before unlink, which may overwrite errno.
    const int err = errno;
    ::unlink(tmp.c_str());
    return failure("替换", path, err);
  }
  // Syncing the folder makes the rename itself survive a power cut.
  syncFolderOf(path);
  return Status::success();
}

Status createFileDurably(const fs::path& path, std::string_view content) {
  // O_EXCL makes the create fail with EEXIST when the name is taken, even by a file created a
  // moment ago.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return failure("创建", path, errno);
  if (Status written = writeAndClose(fd, path, content); !written) {
    ::unlink(path.c_str());
    return written;
  }
  syncFolderOf(path);
  return Status::success();
}

Status makeFolders(const fs::path& folder) {
  // The missing folders, innermost first; as many as the path has parts.
  std::vector<fs::path> missing;
  // Walks outward until a part exists. A relative path ends when parent_path becomes empty.
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      // An existing non-folder on the way is reported as ENOTDIR.
      if (!S_ISDIR(info.st_mode)) return failure("创建文件夹", at, ENOTDIR);
      break;
    }
    missing.push_back(at);
    // A root is its own parent, so the walk stops there.
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) return failure("创建文件夹", *it, errno);
  return Status::success();
}

Status probeWritable(const fs::path& folder) {
  // For example ".write-probe.4711-7.tmp" inside the folder.
  const fs::path probe = uniqueTempPath(folder / ".write-probe");
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failure("创建", probe, errno);
  Status written = writeAndClose(fd, probe, "x");
  ::unlink(probe.c_str());
  return written;
}

Status removeFile(const fs::path& path) {
  // ENOENT counts as success, so removing the same file twice is harmless.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return Status::success();
  return failure("删除", path, errno);
}

bool sameFolder(const fs::path& a, const fs::path& b) { return canonicalFolder(a) == canonicalFolder(b); }

// Linux has no display to keep on from here: a desktop's screen saver
// follows its own settings.
bool keepDisplayOn(bool) { return false; }

FileLock FileLock::take(const fs::path& path) {
  // O_CREAT without O_TRUNC keeps the text of an earlier run readable until setText replaces it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A folder that cannot be written may still hold the lock file of an
  // earlier run; a lock on it still keeps a second program out.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileLock(Outcome::unavailable, -1);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // LOCK_NB makes a held lock fail with EWOULDBLOCK instead of waiting; any other error means
    // locking is unavailable.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return FileLock(held ? Outcome::heldByAnother : Outcome::unavailable, -1);
  }
  return FileLock(Outcome::locked, fd);
}

FileLock::FileLock(FileLock&& other) noexcept : outcome_(other.outcome_), handle_(other.handle_) {
  // The moved-from object gets -1, so exactly one object closes the descriptor and releases the
  // lock.
  other.handle_ = -1;
}

FileLock::~FileLock() {
  // Closing the last descriptor releases the flock.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void FileLock::setText(std::string_view text) {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  // Truncates before writing at offset 0, so a shorter text leaves no tail of the old one;
  // failures are ignored.
  if (::ftruncate(fd, 0) != 0) return;
  if (::pwrite(fd, text.data(), text.size(), 0) < 0) return;
}

std::string readLockText(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[64];
  // A single read of at most 64 bytes, enough for a port number.
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Linux replaces a file whoever has it open.
bool isFileHeldOpen(const fs::path&) { return false; }

std::FILE* openForAppend(const fs::path& path) { return std::fopen(path.c_str(), "ab"); }

// Linux paths are bytes already, so no conversion can fail.
std::optional<std::string> pathForCLibrary(const fs::path& path) { return path.string(); }

std::vector<std::string> lanIPv4Addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // Interfaces with no address or a non-IPv4 address are skipped.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    const uint32_t host = ntohl(sin->sin_addr.s_addr);
    const bool loopback = (host >> 24) == 127;
    const bool linkLocal = (host >> 16) == 0xA9FE;  // 169.254.0.0/16
    if (loopback || linkLocal) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) out.emplace_back(text);
  }
  // Runs on the success path only; a failed getifaddrs returned earlier with nothing allocated.
  freeifaddrs(list);
  return out;
}

std::vector<uint8_t> SystemRandom::bytes(size_t n) {
  std::vector<uint8_t> out(n);
  // The process stops rather than return predictable bytes for a salt.
  if (n > 0 && RAND_bytes(out.data(), static_cast<int>(n)) != 1) std::abort();  // no safe fallback
  return out;
}

std::vector<uint8_t> pbkdf2Sha256(std::string_view password, const std::vector<uint8_t>& salt,
                                  uint32_t iterations, size_t length) {
  std::vector<uint8_t> out(length);
  // OpenSSL takes int lengths and an int iteration count; returns 1 on success.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(length), out.data()) != 1)
    return {};
  return out;
}

}  // namespace qintara::platform
