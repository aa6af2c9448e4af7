// What the program needs from the operating system, with one implementation
// in posix/ and one in windows/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "base/result.h"

namespace qintara::platform {

// --- Start-up ---------------------------------------------------------------
// The command-line arguments as UTF-8, the program name first; nothing when
// they cannot be read. Windows reads the wide command line, so a Chinese
// folder name arrives intact whatever the system code page, and splits it by
// this program's rule (command_line.h).
std::optional<std::vector<std::string>> commandLineArguments(int argc, char** argv);

// --- Console and desktop ---------------------------------------------------
enum class ConsoleStream { output, error };
// Writes UTF-8 text to standard output or standard error, whole. A Windows
// console gets it as UTF-16 (WriteConsoleW), which every console shows right
// whatever its code page and font; redirected output gets the bytes as they are.
void writeConsole(ConsoleStream stream, std::string_view text);
// When the console window closes together with this process (Windows, started
// by a double-click: the process is alone on its console), writes the prompt
// and waits for Enter, so that what was printed can be read. Returns at once
// everywhere else.
void holdConsoleOpen(std::string_view prompt);
// Like writeConsole, in red where the console can show colours: a warning
// the teacher must not overlook.
void writeConsoleWarning(ConsoleStream stream, std::string_view text);
// Waits 500 ms, then opens the URL in the default browser without waiting.
void openBrowser(const std::string& url);
// Runs fn when the first Ctrl+C or termination request arrives. fn runs on a
// thread of its own and may end the process.
void onInterrupt(void (*fn)());
// Lets the process hold as many open connections as the system allows (up
// to 65536), instead of a desktop default as low as 1024; errors ignored.
void raiseOpenFileLimit();
// Keeps the heap of a long-running server with many threads compact: with
// glibc, two allocation arenas instead of up to eight per core, which in the
// big-class benchmark kept about 130 MB fewer bytes resident. Call before the
// threads start. Nothing elsewhere.
void limitHeapArenas();
// Gives memory freed by a dropped game back to the system (glibc keeps it
// otherwise); nothing elsewhere. Call without the state lock.
void releaseFreedMemory();
// How many files and sockets the process may hold open at once; nothing where
// the system sets no such limit (Windows).
std::optional<long> openFileLimit();

// Keeps the computer from going to sleep while the object lives (Windows: the
// system-required execution state of the creating thread, which Windows also
// drops when that thread or the process ends). Nothing elsewhere.
class SleepBlocker {
 public:
  SleepBlocker();
  ~SleepBlocker();
  SleepBlocker(const SleepBlocker&) = delete;
  SleepBlocker& operator=(const SleepBlocker&) = delete;
};
// Asks the system to keep the display on (true) or lets it switch off
// again (false), on behalf of the calling thread: Windows keeps an execution
// state per thread, so one thread makes every call. Returns whether the
// system took the request; false where there is nothing of the kind (Linux).
bool keepDisplayOn(bool on);

// --- Paths -----------------------------------------------------------------
std::optional<std::filesystem::path> executablePath();
std::optional<std::filesystem::path> homeFolder();
// The user's desktop folder when it exists (Windows: the known folder, which
// follows a redirected desktop; elsewhere "Desktop" in the home folder).
std::optional<std::filesystem::path> desktopFolder();

// --- Files -------------------------------------------------------------------
// A failed operation's Status says why in a short Chinese sentence the
// teacher can act on (disk full, read-only, folder missing, name invalid,
// file held by another program...), and its detail, for the log, names the
// operation, the path and the system's error number and text
// (file_errors.h).
//
// Temporary files of replaceFileDurably are named
// <file name>.<process id>-<count>.tmp, unique per write and process, so two
// writers never share one.
inline constexpr const char* kTempSuffix = ".tmp";
// Writes content to a temporary file beside path, flushes it to the disk and
// renames it over path, so a reader or a power cut sees either the old or the
// new file. On failure the temporary file is removed.
Status replaceFileDurably(const std::filesystem::path& path, std::string_view content);
// Writes content to a new file and flushes it to the disk; fails, leaving the
// file alone, when one of that name exists already (even one made a moment
// ago by another program).
Status createFileDurably(const std::filesystem::path& path, std::string_view content);
// Creates the folder and the missing folders above it.
Status makeFolders(const std::filesystem::path& folder);
// Creates and removes a small file in the folder.
Status probeWritable(const std::filesystem::path& folder);
// Removes a file; succeeds when it is gone (also when it never existed).
Status removeFile(const std::filesystem::path& path);
// Whether two paths name the same folder: their canonical forms (paths.h)
// compared, letter case ignored on Windows, whose file names ignore it.
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether another program holds the file open so that it cannot be replaced
// (Windows: Word keeps an open document locked). Always false elsewhere.
bool isFileHeldOpen(const std::filesystem::path& path);

// Opens a file for appending (created when missing); nullptr on failure.
std::FILE* openForAppend(const std::filesystem::path& path);

// The path as a C library that opens files with fopen() takes it: the bytes
// of the path here; on Windows its form in the system's code page (GBK on
// Chinese Windows), or its short 8.3 form when the code page cannot spell
// it. Nothing when neither spells it.
std::optional<std::string> pathForCLibrary(const std::filesystem::path& path);

// An exclusive lock on a file, held until the process ends (the operating
// system releases it when the process dies, however it dies). The file also
// carries a short text (the listening port) that other processes can read.
class FileLock {
 public:
  enum class Outcome { locked, heldByAnother, unavailable };
  // Opens (creating when possible) and locks the file without waiting.
  static FileLock take(const std::filesystem::path& path);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  ~FileLock();
  Outcome outcome() const { return outcome_; }
  // Replaces the file's text; only while locked.
  void setText(std::string_view text);

 private:
  FileLock(Outcome outcome, intptr_t handle) : outcome_(outcome), handle_(handle) {}
  Outcome outcome_;
  intptr_t handle_;  // the open file (descriptor or HANDLE), -1 when none
};
// The text of a lock file another process holds (empty when unreadable).
std::string readLockText(const std::filesystem::path& path);

// --- Network ---------------------------------------------------------------
// Local IPv4 addresses that are neither loopback nor link-local, in the order
// the system lists its interface addresses; empty when enumeration fails.
std::vector<std::string> lanIPv4Addresses();

// --- Cryptography ----------------------------------------------------------
// The operating system's cryptographic random source.
class SystemRandom final : public RandomSource {
 public:
  std::vector<uint8_t> bytes(size_t n) override;
};

// PBKDF2-HMAC-SHA256 of the password with the salt; empty on failure.
std::vector<uint8_t> pbkdf2Sha256(std::string_view password, const std::vector<uint8_t>& salt,
                                  uint32_t iterations, size_t length);

}  // namespace qintara::platform
