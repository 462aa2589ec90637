#include "bench/rounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace bench {
namespace {

// A program whose runs take the given milliseconds, one after another.
Timed scripted(const std::vector<std::map<std::string, double>>& runs, std::size_t& next) {
    return [&runs, &next](std::map<std::string, double>& out) {
        if (next >= runs.size()) return false;
        out = runs[next++];
        return true;
    };
}

TEST(InterleavedRounds, EachRoundPairsTheMeanOfItsTwoARunsWithItsOwnBRun) {
    // Rounds: A 2 and 4 around B 1.5; A 10 and 10 around B 5; A 1 and 3
    // around B 4. Ratios 2, 2 and 0.5, whatever the medians of A and B.
    const std::vector<std::map<std::string, double>> a = {{{"start", 2}},  {{"start", 4}},
                                                          {{"start", 10}}, {{"start", 10}},
                                                          {{"start", 1}},  {{"start", 3}}};
    const std::vector<std::map<std::string, double>> b = {
        {{"start", 1.5}}, {{"start", 5}}, {{"start", 4}}};
    std::size_t next_a = 0, next_b = 0;
    Paired out;
    ASSERT_TRUE(interleaved(3, scripted(a, next_a), scripted(b, next_b), out));
    EXPECT_EQ(next_a, 6u);
    EXPECT_EQ(next_b, 3u);
    EXPECT_DOUBLE_EQ(out.ratio.median("start"), 2);
    EXPECT_DOUBLE_EQ(out.ratio.min("start"), 0.5);
    EXPECT_DOUBLE_EQ(out.ratio.max("start"), 2);
    EXPECT_DOUBLE_EQ(out.a.median("start"), 3);  // of 3, 10 and 2
    EXPECT_DOUBLE_EQ(out.b.median("start"), 4);  // of 1.5, 5 and 4
}

TEST(InterleavedRounds, AFigureOnlyOneSideMeasuresHasNoRatio) {
    const std::vector<std::map<std::string, double>> a = {{{"start", 2}, {"key", 1}},
                                                          {{"start", 2}, {"key", 1}}};
    const std::vector<std::map<std::string, double>> b = {{{"start", 1}}};
    std::size_t next_a = 0, next_b = 0;
    Paired out;
    ASSERT_TRUE(interleaved(1, scripted(a, next_a), scripted(b, next_b), out));
    EXPECT_TRUE(out.ratio.has("start"));
    EXPECT_FALSE(out.ratio.has("key"));
}

TEST(InterleavedRounds, AFailedRunEndsTheRounds) {
    // B fails in the second round: no third A run is started.
    const std::vector<std::map<std::string, double>> a(6, {{"start", 1}});
    const std::vector<std::map<std::string, double>> b(1, {{"start", 1}});
    std::size_t next_a = 0, next_b = 0;
    Paired out;
    EXPECT_FALSE(interleaved(3, scripted(a, next_a), scripted(b, next_b), out));
    EXPECT_EQ(next_a, 3u);
}

}  // namespace
}  // namespace bench
