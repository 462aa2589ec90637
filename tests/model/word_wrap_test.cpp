/*
 * Checks how wrap_words splits text into lines of a given width.
 */
#include "model/word_wrap.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

TEST(WrapWords, BreaksAtBlanksAndInsideOverlongWords) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(wrap_words("short", 10), Lines{"short"});
    EXPECT_EQ(wrap_words("one two three", 7), (Lines{"one two", "three"}));
    // The ten-letter word is cut every 4 letters; its rest, "ij", stands alone because "ij klm"
    // would need 6 columns.
    EXPECT_EQ(wrap_words("abcdefghij klm", 4), (Lines{"abcd", "efgh", "ij", "klm"}));
    EXPECT_EQ(wrap_words("", 5), Lines{});
}

}  // namespace
}  // namespace cemenu
