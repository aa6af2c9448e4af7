/*
 * Writes timestamped log lines under one mutex: logLine builds the line before locking, so only
 * the write and the flush are serialized. setLogFile swaps the sink under the same lock and closes
 * the file it replaces.
 */
#include "base/logger.h"

#include <string>

#include "base/clock.h"
#include "base/mutex.h"

namespace qintara {
namespace {

Mutex logMutex;
std::FILE* logFile GUARDED_BY(logMutex) = nullptr;

}  // namespace

void logLine(std::string_view message) {
  SystemClock clock;
  std::string line = formatTime(clock.localTime(), "%Y/%m/%d %H:%M:%S ");
  line.append(message);
  if (line.empty() || line.back() != '\n') line += '\n';
  MutexLock guard(logMutex);
  // With no file set, output goes to standard error.
  std::FILE* out = logFile ? logFile : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void setLogFile(std::FILE* file) {
  MutexLock guard(logMutex);
  if (logFile && logFile != stderr) std::fclose(logFile);
  logFile = file;
}

bool logFileOpen() {
  MutexLock guard(logMutex);
  return logFile != nullptr && logFile != stderr;
}

}  // namespace qintara
