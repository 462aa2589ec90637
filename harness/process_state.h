// What /proc says about a running process: the tests and the benchmark
// both read it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cemenu::harness {

struct ProcessCost {
    double cpu_ms = 0;
    long voluntary_switches = 0;  // each is a sleep that ended: a wake-up
    long peak_rss_kb = 0;
};

// CPU time so far, voluntary context switches, peak resident memory.
ProcessCost cost_of(pid_t pid);
// Resident memory now, in KiB; -1 when it cannot be read.
long resident_kb(pid_t pid);
// The state letter of /proc/PID/stat ('R', 'S', 'T', 'Z', ...); '?' when
// there is no such process.
char process_state(pid_t pid);
// No such process any more, or only its zombie is left.
bool gone(pid_t pid);
// Its parent; 0 when there is no such process.
pid_t parent_of(pid_t pid);
// Its oldest living child; 0 when it has none.
pid_t child_of(pid_t pid);
// All its children that are not zombies, oldest first.
std::vector<pid_t> children_of(pid_t pid);
// Its command name as the kernel keeps it (at most 15 bytes); empty when
// there is no such process.
std::string name_of(pid_t pid);

}  // namespace cemenu::harness
