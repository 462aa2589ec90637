/*
 * Answers questions about a process from its /proc files, read afresh on each call, so two calls
 * may see different moments. stat_fields() splits the stat line and status_value() finds one line
 * of status; an unreadable file gives an empty list or -1, which the callers pass on or turn into
 * their own fallback.
 */
#include "harness/process_state.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cemenu::harness {
namespace {

std::string proc_file(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The fields of /proc/PID/stat after the command name, which may itself
// hold spaces and parentheses: field 3 (state) comes first.
std::vector<std::string> stat_fields(pid_t pid) {
    std::ifstream stat(proc_file(pid, "stat"));
    std::string line;
    std::getline(stat, line);
    // The last parenthesis ends the name: "42 (a) b) S 1" leaves "S 1" after skipping two
    // characters, so the fields are "S" and "1".
    const std::size_t close = line.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos || close + 2 >= line.size()) return fields;
    std::istringstream rest(line.substr(close + 2));
    for (std::string s; rest >> s;) fields.push_back(s);
    return fields;
}

// A "Name:   value kB" line of /proc/PID/status; -1 when missing.
long status_value(pid_t pid, const std::string& name) {
    std::ifstream status(proc_file(pid, "status"));
    const std::string key = name + ":";
    for (std::string line; std::getline(status, line);) {
        // The match is tied to the line's start, so "voluntary_ctxt_switches" does not find the
        // "nonvoluntary" line. stol skips the blanks and stops before "kB".
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

}  // namespace

ProcessCost cost_of(pid_t pid) {
    ProcessCost cost;
    const std::vector<std::string> f = stat_fields(pid);
    // Field n sits at index n - 3. At 100 ticks a second, 7 + 5 ticks make 120 ms.
    if (f.size() > 12) {  // utime and stime are fields 14 and 15
        const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        cost.cpu_ms = (std::stod(f[11]) + std::stod(f[12])) * tick_ms;
    }
    cost.voluntary_switches = status_value(pid, "voluntary_ctxt_switches");
    // A zombie has no memory lines left, so this is -1 unless read before the process ends.
    cost.peak_rss_kb = status_value(pid, "VmHWM");
    return cost;
}

long resident_kb(pid_t pid) {
    return status_value(pid, "VmRSS");
}

char process_state(pid_t pid) {
    const std::vector<std::string> f = stat_fields(pid);
    return f.empty() || f[0].empty() ? '?' : f[0][0];
}

bool gone(pid_t pid) {
    // Signal 0 only asks whether the process exists. A zombie still does, hence the second test.
    return kill(pid, 0) != 0 || process_state(pid) == 'Z';
}

pid_t parent_of(pid_t pid) {
    const std::vector<std::string> f = stat_fields(pid);
    return f.size() > 1 ? static_cast<pid_t>(std::stol(f[1])) : 0;
}

pid_t child_of(pid_t pid) {
    const std::vector<pid_t> children = children_of(pid);
    return children.empty() ? 0 : children.front();
}

std::vector<pid_t> children_of(pid_t pid) {
    std::ifstream list(proc_file(pid, ("task/" + std::to_string(pid) + "/children").c_str()));
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;) {
        if (process_state(child) != 'Z') children.push_back(child);
    }
    return children;
}

std::string name_of(pid_t pid) {
    std::ifstream comm(proc_file(pid, "comm"));
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace cemenu::harness
