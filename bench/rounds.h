// Two programs timed in interleaved rounds: A, then B, then A again, so
// that a machine that gets slower or faster during a round weighs on both
// sides alike. Each round gives a ratio of its own (A's two runs averaged,
// over B's run); the figure is the median of those ratios.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "measure.h"

namespace bench {

// One run of a program: the milliseconds of each figure it measured, by
// name; false when the run failed (it has said why).
using Timed = std::function<bool(std::map<std::string, double>&)>;

struct Paired {
    Figures a, b;   // A's per round (the mean of its two runs), B's
    Figures ratio;  // A / B per round, for the figures both measured
};

// `rounds` rounds of A, B, A; false as soon as a run fails.
bool interleaved(int rounds, const Timed& a, const Timed& b, Paired& out);

}  // namespace bench
