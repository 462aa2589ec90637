/*
 * Calls both programs in turn each round and files every figure by name, so rounds can be
 * compared.
 */
#include "rounds.h"

namespace bench {

bool interleaved(int rounds, const Timed& a, const Timed& b, Paired& out) {
    for (int round = 0; round < rounds; ++round) {
        std::map<std::string, double> first, middle, last;
        if (!a(first) || !b(middle) || !a(last)) return false;
        for (const auto& [name, ms] : first) {
            const auto again = last.find(name);
            if (again == last.end()) continue;
            const double mean = (ms + again->second) / 2;
            out.a.add(name, mean);
            const auto other = middle.find(name);
            // A's mean is kept even when B has no usable time. A at 10 and 14 ms over B at 6 gives
            // 12 / 6 = 2.
            if (other == middle.end() || other->second <= 0) continue;
            out.ratio.add(name, mean / other->second);
        }
        for (const auto& [name, ms] : middle) out.b.add(name, ms);
    }
    return true;
}

}  // namespace bench
