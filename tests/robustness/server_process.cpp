/*
 * Reads Linux /proc to find the server binary among this process's children and to report a
 * process's CPU time and peak memory, and calls prlimit to cap its open files. Each call parses
 * the files afresh, so the values are snapshots; a process that has vanished yields no stat
 * fields, and the readers then return zero or -1.
 */
#include "robustness/server_process.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qintara::testing {
namespace fs = std::filesystem;

namespace {

// The fields of /proc/<pid>/stat after the command name, which may hold
// spaces and so ends at the last ')'.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> fields;
  // Splitting after the last ')' keeps a name such as "a) b" whole; empty text from a vanished
  // process finds no ')' and returns no fields.
  auto close = text.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(text.substr(close + 1));
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

}  // namespace

pid_t childServerPid() {
  std::error_code ec;
  const fs::path binary = fs::weakly_canonical(QINTARA_BINARY, ec);
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries are process directories; entries like "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    auto fields = statFields(pid);
    // fields[0] is the state, fields[1] the parent.
    if (fields.size() < 2 || fields[0] == "Z" || std::stol(fields[1]) != ::getpid()) continue;
    std::error_code exeError;
    // A failed readlink sets the error code instead of throwing, so an unreadable entry just fails
    // to match.
    if (fs::read_symlink(entry.path() / "exe", exeError) == binary) return pid;
  }
  return -1;
}

double cpuSeconds(pid_t pid) {
  auto fields = statFields(pid);
  // utime and stime are fields 14 and 15 of the whole line.
  if (fields.size() < 13) return 0;
  // Clock ticks become seconds, e.g. 250 ticks at 100 per second give 2.5.
  return static_cast<double>(std::stoll(fields[11]) + std::stoll(fields[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double peakMemoryMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

bool limitOpenFiles(pid_t pid, long limit) {
  rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  // The old limit is not fetched; false when the kernel refuses the change.
  return ::prlimit(pid, RLIMIT_NOFILE, &lim, nullptr) == 0;
}

}  // namespace qintara::testing
