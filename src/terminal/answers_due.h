// When the terminal's answers to the question are due. The one owner of
// "an answer is on its way": every wait for one ends where this says,
// counted from the moment the question went out, never from the wait, so
// a terminal that never answers costs nothing after its last answer's
// time has run out. No frame waits for the answers: what they prove is
// used from the frame after they come.
#pragma once

#include <chrono>
#include <optional>

namespace cemenu {

class AnswersDue {
public:
    using Clock = std::chrono::steady_clock;

    // An answer on its way is waited for (before another program gets the
    // terminal, before a stop, at the end) until this long after the
    // question: the shell or the viewer would read it as typed input.
    static constexpr std::chrono::milliseconds kLastAnswerWait{1000};

    // The question went out at `at`.
    void asked(Clock::time_point at) {
        asked_at_ = at;
        outstanding_ = true;
    }
    // Its last answer came.
    void heard_last() { outstanding_ = false; }

    bool was_asked() const { return asked_at_.has_value(); }
    // Whether an answer is still on its way at `now`: the question went
    // out, its last answer has not come, and its time has not run out.
    bool due(Clock::time_point now) const { return outstanding_ && now < last_answer_by(); }
    // Until when a wait for the answers lasts.
    Clock::time_point last_answer_by() const { return *asked_at_ + kLastAnswerWait; }
    // Until when the key reader keeps what begins as an answer whole: the
    // question's whole time, as a terminal may answer twice; nothing if
    // nothing was asked.
    std::optional<Clock::time_point> reader_hold() const {
        if (!asked_at_) return std::nullopt;
        return last_answer_by();
    }

private:
    std::optional<Clock::time_point> asked_at_;
    bool outstanding_ = false;
};

}  // namespace cemenu
