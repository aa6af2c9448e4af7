// Windows implementation of the platform layer.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>
#include <iphlpapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/command_line.h"
#include "platform/file_errors.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "base/utf8_path.h"

namespace qintara::platform {
namespace fs = std::filesystem;
namespace {

void (*interruptHandler)() = nullptr;

BOOL WINAPI consoleHandler(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT ||
      type == CTRL_SHUTDOWN_EVENT || type == CTRL_LOGOFF_EVENT) {
    if (interruptHandler) interruptHandler();  // saves and ends the process
    return TRUE;
  }
  return FALSE;
}

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// Console writes of one message stay together when two threads print.
std::mutex consoleMutex;

void writeWideToConsole(HANDLE console, std::wstring_view text) {
  // Old consoles refuse very long single writes; a chunk never ends between
  // the two halves of a surrogate pair.
  constexpr size_t kChunk = 4096;
  while (!text.empty()) {
    size_t n = std::min(text.size(), kChunk);
    if (n < text.size() && IS_HIGH_SURROGATE(text[n - 1])) --n;
    DWORD done = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(n), &done, nullptr) || done == 0) return;
    text.remove_prefix(done);
  }
}

void writeBytes(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(file, bytes.data(), n, &done, nullptr) || done == 0) return;
    bytes.remove_prefix(done);
  }
}

// The system's own text for an error code, in the language of Windows.
std::string systemText(DWORD err) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0,
      reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", n);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return narrow(text);
}

// The failure of an operation on a path with the error code it gave.
Status failure(std::string_view operation, const fs::path& path, DWORD err) {
  return fileFailure(windowsFileErrorReason(err), operation, path, static_cast<long>(err), systemText(err));
}

fs::path uniqueTempPath(const fs::path& path) {
  static std::atomic<uint64_t> count{0};
  return fs::path(path.native() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count) +
                  L".tmp");
}

// The lock covers one byte far beyond the text, so that other processes can
// still read the text (Windows locks are mandatory for the range they cover).
constexpr DWORD kLockOffsetHigh = 1;

}  // namespace

std::optional<std::vector<std::string>> commandLineArguments(int, char**) {
  // The C runtime's argv is in the narrow code page: a folder name outside it
  // comes out as question marks or as another code page's characters. The
  // wide line is split by this program's own rule (command_line.h).
  const wchar_t* line = GetCommandLineW();
  if (!line) return std::nullopt;
  return splitCommandLine(narrow(line));
}

void writeConsole(ConsoleStream stream, std::string_view text) {
  HANDLE handle = GetStdHandle(stream == ConsoleStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  std::lock_guard<std::mutex> guard(consoleMutex);
  if (isConsole(handle)) {
    writeWideToConsole(handle, widen(text));
  } else {
    writeBytes(handle, text);
  }
}

void writeConsoleWarning(ConsoleStream stream, std::string_view text) {
  HANDLE handle = GetStdHandle(stream == ConsoleStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!isConsole(handle) || !GetConsoleScreenBufferInfo(handle, &info)) return writeConsole(stream, text);
  std::lock_guard<std::mutex> guard(consoleMutex);
  SetConsoleTextAttribute(handle, FOREGROUND_RED | FOREGROUND_INTENSITY);
  writeWideToConsole(handle, widen(text));
  SetConsoleTextAttribute(handle, info.wAttributes);
}

void holdConsoleOpen(std::string_view prompt) {
  // Started from a command window, the list holds that window's shell too.
  DWORD processes[2] = {};
  if (GetConsoleProcessList(processes, 2) != 1) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!isConsole(input)) return;  // nobody can press Enter in this window
  writeConsole(ConsoleStream::error, prompt);
  // Keys typed earlier must not end the wait before the text was read.
  FlushConsoleInputBuffer(input);
  SetConsoleMode(input, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  wchar_t line[256];
  DWORD read = 0;
  ReadConsoleW(input, line, static_cast<DWORD>(std::size(line)), &read, nullptr);
}

SleepBlocker::SleepBlocker() { SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }
SleepBlocker::~SleepBlocker() { SetThreadExecutionState(ES_CONTINUOUS); }

bool keepDisplayOn(bool on) {
  // The calling thread's state; the SleepBlocker's thread keeps its own.
  const EXECUTION_STATE state = on ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED : ES_CONTINUOUS;
  return SetThreadExecutionState(state) != 0;
}

// Windows sockets are not counted against a per-process file limit.
void raiseOpenFileLimit() {}
void limitHeapArenas() {}
void releaseFreedMemory() {}
std::optional<long> openFileLimit() { return std::nullopt; }

void openBrowser(const std::string& url) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Equivalent of "rundll32 url.dll,FileProtocolHandler <url>".
  ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void onInterrupt(void (*fn)()) {
  interruptHandler = fn;
  SetConsoleCtrlHandler(consoleHandler, TRUE);
}

std::optional<fs::path> executablePath() {
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::nullopt;
  buffer.resize(n);
  return fs::path(buffer);
}

std::optional<fs::path> homeFolder() {
  PWSTR raw = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &raw) != S_OK) {
    CoTaskMemFree(raw);
    return std::nullopt;
  }
  fs::path p(raw);
  CoTaskMemFree(raw);
  return p;
}

std::optional<fs::path> desktopFolder() {
  PWSTR raw = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &raw) != S_OK) {
    CoTaskMemFree(raw);
    return std::nullopt;
  }
  fs::path p(raw);
  CoTaskMemFree(raw);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return std::nullopt;
  return p;
}

namespace {

// Writes the whole content to an open file, flushes it to the disk and
// closes it; the failure names `path` and the step that failed.
Status writeAndClose(HANDLE file, const fs::path& path, std::string_view content) {
  auto fail = [&path, file](std::string_view operation) {
    const DWORD err = GetLastError();
    CloseHandle(file);
    return failure(operation, path, err);
  };
  size_t written = 0;
  while (written < content.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - written, 1 << 30));
    DWORD n = 0;
    if (!WriteFile(file, content.data() + written, chunk, &n, nullptr) || n == 0) return fail("写入");
    written += n;
  }
  if (!FlushFileBuffers(file)) return fail("刷新到磁盘");
  if (!CloseHandle(file)) return failure("关闭", path, GetLastError());
  return Status::success();
}

}  // namespace

Status replaceFileDurably(const fs::path& path, std::string_view content) {
  const fs::path tmp = uniqueTempPath(path);
  HANDLE file = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure("创建", tmp, GetLastError());
  if (Status written = writeAndClose(file, tmp, content); !written) {
    DeleteFileW(tmp.c_str());
    return written;
  }
  if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    DeleteFileW(tmp.c_str());
    return failure("替换", path, err);
  }
  return Status::success();
}

Status createFileDurably(const fs::path& path, std::string_view content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure("创建", path, GetLastError());
  if (Status written = writeAndClose(file, path, content); !written) {
    DeleteFileW(path.c_str());
    return written;
  }
  return Status::success();
}

Status makeFolders(const fs::path& folder) {
  // The missing folders, innermost first; as many as the path has parts.
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    const DWORD attributes = GetFileAttributesW(at.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return failure("创建文件夹", at, ERROR_DIRECTORY);
      break;
    }
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (CreateDirectoryW(it->c_str(), nullptr)) continue;
    const DWORD err = GetLastError();
    if (err != ERROR_ALREADY_EXISTS) return failure("创建文件夹", *it, err);
  }
  return Status::success();
}

Status probeWritable(const fs::path& folder) {
  const fs::path probe = uniqueTempPath(folder / ".write-probe");
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure("创建", probe, GetLastError());
  return writeAndClose(file, probe, "x");
}

Status removeFile(const fs::path& path) {
  if (DeleteFileW(path.c_str())) return Status::success();
  const DWORD err = GetLastError();
  if (err == ERROR_FILE_NOT_FOUND) return Status::success();
  return failure("删除", path, err);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  // Windows file names ignore letter case: D:\课堂 is d:\课堂.
  const std::wstring left = canonicalFolder(a).native();
  const std::wstring right = canonicalFolder(b).native();
  return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()),
                              TRUE) == CSTR_EQUAL;
}

FileLock FileLock::take(const fs::path& path) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // A folder that cannot be written may still hold the lock file of an
  // earlier run; a lock on it still keeps a second program out.
  if (file == INVALID_HANDLE_VALUE)
    file = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileLock(Outcome::unavailable, -1);
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const bool held = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(file);
    return FileLock(held ? Outcome::heldByAnother : Outcome::unavailable, -1);
  }
  return FileLock(Outcome::locked, reinterpret_cast<intptr_t>(file));
}

FileLock::FileLock(FileLock&& other) noexcept : outcome_(other.outcome_), handle_(other.handle_) {
  other.handle_ = -1;
}

FileLock::~FileLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void FileLock::setText(std::string_view text) {
  if (handle_ == -1) return;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) return;
  DWORD n = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

std::string readLockText(const fs::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char buffer[64];
  DWORD n = 0;
  const bool read = ReadFile(file, buffer, sizeof buffer, &n, nullptr);
  CloseHandle(file);
  return read ? std::string(buffer, n) : std::string();
}

bool isFileHeldOpen(const fs::path& path) {
  // Opening without sharing fails with a sharing violation exactly when some
  // other handle to the file is open; a read-only file or a missing right
  // gives another error.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::FILE* openForAppend(const fs::path& path) { return _wfopen(path.c_str(), L"ab"); }

namespace {

// The text in the system's code page, when every character has a form there.
std::optional<std::string> inCodePage(const std::wstring& text) {
  if (text.empty()) return std::string();
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, &lossy);
  if (lossy) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> pathForCLibrary(const fs::path& path) {
  if (auto spelled = inCodePage(path.wstring())) return spelled;
  // The short form names only what exists: the folder, then the file in it.
  const fs::path folder = path.parent_path();
  const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring shortFolder(size, L'\0');
  const DWORD written = GetShortPathNameW(folder.c_str(), shortFolder.data(), size);
  if (written == 0 || written >= size) return std::nullopt;
  shortFolder.resize(written);
  return inCodePage((fs::path(shortFolder) / path.filename()).wstring());
}

std::vector<std::string> lanIPv4Addresses() {
  std::vector<std::string> out;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    rc = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                              nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      const auto* sin = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
      const uint32_t host = ntohl(sin->sin_addr.s_addr);
      if ((host >> 24) == 127 || (host >> 16) == 0xA9FE) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
  }
  return out;
}

std::vector<uint8_t> SystemRandom::bytes(size_t n) {
  std::vector<uint8_t> out(n);
  if (n > 0 && BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    std::abort();  // no safe fallback
  return out;
}

std::vector<uint8_t> pbkdf2Sha256(std::string_view password, const std::vector<uint8_t>& salt,
                                  uint32_t iterations, size_t length) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
    return {};
  std::vector<uint8_t> out(length);
  NTSTATUS rc = BCryptDeriveKeyPBKDF2(
      alg, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())), static_cast<ULONG>(password.size()),
      const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()), iterations, out.data(),
      static_cast<ULONG>(length), 0);
  BCryptCloseAlgorithmProvider(alg, 0);
  if (rc != 0) return {};
  return out;
}

}  // namespace qintara::platform
