// The program's log: one line per event, each prefixed with the local date and
// time. Goes to standard error until the data directory's log file is opened.
#pragma once

#include <cstdio>
#include <string_view>

namespace qintara {

// Writes "2006/01/02 15:04:05 <message>\n" to the current sink. Thread-safe.
void logLine(std::string_view message);

// Sends log output to the given file (nullptr: standard error). The previous
// file, if any and not standard error, is closed.
void setLogFile(std::FILE* file);
// Whether log output goes to a file (not standard error).
bool logFileOpen();

}  // namespace qintara
