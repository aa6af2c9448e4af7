/*
 * Writes timestamped lines to the file given to setLogFile, or to standard error when none is set.
 * One mutex serialises writes and file swaps, and each line is flushed at once.
 */
#include "types/logger.h"

#include <mutex>
#include <string>

#include "types/clock.h"

namespace qintara {
namespace {

std::mutex logMutex;
std::FILE* logFile = nullptr;

}  // namespace

void logLine(std::string_view message) {
  SystemClock clock;
  std::string line = formatTime(clock.localTime(), "%Y/%m/%d %H:%M:%S ");
  line.append(message);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard<std::mutex> guard(logMutex);
  std::FILE* out = logFile ? logFile : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void setLogFile(std::FILE* file) {
  std::lock_guard<std::mutex> guard(logMutex);
  // The previous file is closed when it is replaced, except standard error.
  if (logFile && logFile != stderr) std::fclose(logFile);
  logFile = file;
}

bool logFileOpen() {
  std::lock_guard<std::mutex> guard(logMutex);
  return logFile != nullptr && logFile != stderr;
}

}  // namespace qintara
