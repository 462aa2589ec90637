// Figures summed over runs.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start);

// Values of each figure, one per run or try, in the order first seen.
class Figures {
public:
    void add(const std::string& name, double value);
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    double min(const std::string& name) const;
    double median(const std::string& name) const;
    double max(const std::string& name) const;
    const std::vector<std::string>& names() const { return order_; }

private:
    std::map<std::string, std::vector<double>> values_;
    std::vector<std::string> order_;
};

}  // namespace bench
