#include "terminal/answers_due.h"

#include <gtest/gtest.h>

namespace cemenu {
namespace {

using Clock = AnswersDue::Clock;
using std::chrono::milliseconds;

const Clock::time_point t0{};

Clock::time_point at(int ms) {
    return t0 + milliseconds(ms);
}

// Every wait is counted from the question, never from the wait: a
// terminal that never answers costs nothing once a second has passed
// since the question, however late the quit or the first document comes.
TEST(AnswersDue, EveryWaitEndsWhereTheQuestionSays) {
    struct Case {
        const char* what;
        int asked_ms;  // -1: nothing asked
        bool heard;    // its last answer came
        int now_ms;
        bool due;
    };
    const Case cases[] = {
        {"just asked", 0, false, 0, true},
        {"a while after", 0, false, 150, true},
        {"just before its time is up", 0, false, 999, true},
        {"its time is up", 0, false, 1000, false},
        {"minutes later", 0, false, 300000, false},
        {"answered", 0, true, 10, false},
        {"asked late, counted from then", 5000, false, 5900, true},
        {"never asked", -1, false, 0, false},
    };
    for (const Case& k : cases) {
        AnswersDue answers;
        if (k.asked_ms >= 0) answers.asked(at(k.asked_ms));
        if (k.heard) answers.heard_last();
        EXPECT_EQ(answers.due(at(k.now_ms)), k.due) << k.what;
        EXPECT_EQ(answers.was_asked(), k.asked_ms >= 0) << k.what;
        if (k.asked_ms >= 0) {
            EXPECT_EQ(answers.last_answer_by(), at(k.asked_ms + 1000)) << k.what;
            // A terminal may answer twice: the reader keeps what begins as
            // an answer whole for the question's whole time.
            EXPECT_EQ(answers.reader_hold(), std::optional(at(k.asked_ms + 1000))) << k.what;
        } else {
            EXPECT_FALSE(answers.reader_hold()) << k.what;
        }
    }
}

}  // namespace
}  // namespace cemenu
