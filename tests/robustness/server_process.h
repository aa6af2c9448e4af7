// The server process as the operating system sees it: found among this
// process's children, its CPU time, and its open-file limit.
#pragma once

#include <sys/types.h>

namespace qintara::testing {

// The running server binary started by this process (the only one expected
// at a time); -1 when there is none.
pid_t childServerPid();
// User plus system CPU time the process has used so far.
double cpuSeconds(pid_t pid);
// The process's peak resident memory so far (VmHWM), in MiB; 0 when unknown.
double peakMemoryMiB(pid_t pid);
// Sets both the soft and the hard open-file limit of the process.
bool limitOpenFiles(pid_t pid, long limit);

}  // namespace qintara::testing
