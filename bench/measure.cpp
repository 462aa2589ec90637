/*
 * Keeps every value under its figure's name and works out the lowest, middle and highest on
 * request; asking for a name never added throws from at().
 */
#include "measure.h"

#include <algorithm>

namespace bench {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
    // With an even count this is the upper of the two middle values: the third of four.
    return v[v.size() / 2];
}

}  // namespace bench
