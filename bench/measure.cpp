#include "measure.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace bench {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

ProcessCost cost_of(pid_t pid) {
    ProcessCost cost;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size()) {
        // After the command name: state is field 3, utime and stime 14 and 15.
        std::istringstream fields(line.substr(close + 2));
        std::vector<std::string> f;
        for (std::string s; fields >> s;) f.push_back(s);
        if (f.size() > 12) {
            const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
            cost.cpu_ms = (std::stod(f[11]) + std::stod(f[12])) * tick_ms;
        }
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            cost.voluntary_switches = std::stol(line.substr(24));
        }
        if (line.rfind("VmHWM:", 0) == 0) cost.peak_rss_kb = std::stol(line.substr(6));
    }
    return cost;
}

void Figures::add(const std::string& name, double value) {
    if (!has(name)) order_.push_back(name);
    values_[name].push_back(value);
}

double Figures::min(const std::string& name) const {
    const auto& v = values_.at(name);
    return *std::min_element(v.begin(), v.end());
}

double Figures::max(const std::string& name) const {
    const auto& v = values_.at(name);
    return *std::max_element(v.begin(), v.end());
}

double Figures::median(const std::string& name) const {
    auto v = values_.at(name);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
