// What a terminal makes of REP (CSI n b), applied to the bytes before
// libvterm sees them. libvterm 0.1.4 leaves a wrap pending when a repeat
// ends on the last column, so the next glyph lands on the next row; xterm,
// VTE and the others do not. Expanded here, the repeat is drawn as those
// terminals draw it; dropped, it is ignored as mosh and GNU screen do.
#pragma once

#include <string>
#include <string_view>

namespace cemenu::harness {

class RepeatFilter {
public:
    enum class Mode { drawn, ignored };
    explicit RepeatFilter(Mode mode) : mode_(mode) {}

    // The bytes to give the emulator for `bytes`; sequences cut between
    // calls are held until they end.
    std::string pass(std::string_view bytes, bool utf8);

private:
    void in_ground(char c, bool utf8, std::string& out);
    void end_sequence(std::string& out);

    enum class State { ground, escape, escape_intermediate, sequence, string, string_escape };
    Mode mode_;
    State state_ = State::ground;
    std::string sequence_;   // a CSI being read
    std::string character_;  // the UTF-8 character being read
    std::string last_;       // the last graphic character shown
    int character_left_ = 0;
};

}  // namespace cemenu::harness
