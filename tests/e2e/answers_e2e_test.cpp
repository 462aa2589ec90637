// What cemenu asks the terminal and what it makes of the answers: the test
// terminal draws REP or ignores it (as mosh and screen do), answers at
// once, late or never; every screen is the same cell for cell.
#include <regex>
#include <string>
#include <vector>

#include "e2e.h"

namespace cemenu::e2e {
namespace {

// A repeat sent in a frame, after the question (which has one of its own).
bool repeats_after_question(const pty::PtyTerminal& t) {
    const std::size_t question = t.output().find("\x1b[6n");
    if (question == std::string::npos) return false;
    static const std::regex kRepeat("\x1b\\[[0-9]+b");
    return std::regex_search(t.output().substr(question), kRepeat);
}

// Every cell, a row a line: glyph, colours, attributes. The clock's
// seconds (row 2) are left out: two runs need not show the same.
ScreenRows cells(const pty::PtyTerminal& t) {
    ScreenRows rows;
    for (int row = 1; row <= t.rows(); ++row) {
        std::string out = std::to_string(row) + ":";
        for (int col = 1; col <= t.cols(); ++col) {
            const pty::CellView c = t.cell(row, col);
            const bool clock = row == 2 && col <= 10;
            out += (clock ? "?" : c.glyph) + std::to_string(c.foreground) + "/" +
                   std::to_string(c.background) + (c.bold ? "b" : "") + (c.reverse ? "r" : "") +
                   " ";
        }
        rows.push_back(out);
    }
    return rows;
}

TEST(Answers, RepeatsOnlyOnceTheTerminalShowedItDrawsThemAndEveryScreenIsExact) {
    CourseFolder course;
    pty::PtyTerminal reference(cemenu_options(course.path()));
    const Screens right = title_and_main(reference, cells);
    ASSERT_TRUE(repeats_after_question(reference)) << "a terminal that draws REP gets it";

    struct Case {
        const char* what;
        bool ignores_repeat;
        int answer_delay_ms;
        int piece_bytes;  // 0: each answer whole
        bool twice;
        bool repeats;     // REP in the frames
        int gap_ms = 40;  // between pieces
    };
    // Pieces 40 ms apart: further apart than the escape delay, and the
    // last comes after the title has gone out.
    const Case cases[] = {
        {"ignores REP, answers at once", true, 0, 0, false, false},
        {"draws REP, answers after 0.4 s", false, 400, 0, false, true},
        {"ignores REP, answers after 0.4 s", true, 400, 0, false, false},
        {"draws REP, never answers", false, -1, 0, false, false},
        {"draws REP, answers in pieces of 3 bytes", false, 0, 3, false, true},
        {"draws REP, answers late in pieces of 2 bytes", false, 300, 2, false, true},
        {"ignores REP, answers twice in pieces", true, 0, 4, true, false},
        {"draws REP, answers twice", false, 0, 0, true, true},
        // A link slower than the answers' time: they begin late and end
        // after it, 150 ms between pieces.
        {"draws REP, answers after 0.8 s in pieces of 4 bytes", false, 800, 4, false, true, 150},
    };
    for (const Case& k : cases) {
        pty::Options o = cemenu_options(course.path());
        o.ignores_repeat = k.ignores_repeat;
        o.answer_delay_ms = k.answer_delay_ms;
        o.answer_piece_bytes = k.piece_bytes;
        o.answer_piece_gap_ms = k.piece_bytes > 0 ? k.gap_ms : 0;
        o.answers_twice = k.twice;
        pty::PtyTerminal t(o);
        const Screens seen = title_and_main(t, cells);
        EXPECT_EQ(first_difference(seen.title, right.title), "") << k.what;
        EXPECT_EQ(first_difference(seen.main, right.main), "") << k.what;
        if (k.answer_delay_ms > 0 || k.piece_bytes > 0) {
            ASSERT_TRUE(t.wait_until([&] { return t.answers().find('R') != std::string::npos; }))
                << k.what;
            t.settle(100);
        }
        // No piece of an answer was taken for a key: nothing beeped, the
        // title did not leave by itself (the main screen would have taken
        // the space), no entry was picked.
        EXPECT_EQ(t.bells(), 0) << k.what;
        EXPECT_TRUE(menu_waiting(t)) << k.what << "\n" << t.screen_text();
        if (k.answer_delay_ms > 0 || k.piece_bytes > 0) {
            // The screens went out before the last answer; once it has
            // come, a new window size paints every cell again, with what
            // it proved.
            const std::size_t before = t.output_size();
            t.resize(30, 90);
            EXPECT_TRUE(t.wait_until([&] {
                return t.output().find("ONLY TAKE", before) != std::string::npos;
            })) << k.what;
            t.settle(100);
        }
        EXPECT_EQ(repeats_after_question(t), k.repeats) << k.what;
        t.send("q\r");
        EXPECT_EQ(exit_code(t.wait_exit(5000)), 0) << k.what;
    }
}

TEST(Answers, ALateAnswerIsNoKeyAndKeysAroundItKeepTheirOrder) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.answer_delay_ms = 400;
    pty::PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    // Typed before the answer comes: any key, then a pick.
    t.send(" c");
    ASSERT_TRUE(t.wait_until([&] { return confirming(t, "C"); })) << t.screen_text();
    ASSERT_TRUE(t.wait_until([&] { return !t.answers().empty(); }));
    t.settle(100);
    // The answer neither beeped nor took the pick back.
    EXPECT_EQ(t.bells(), 0);
    EXPECT_TRUE(confirming(t, "C")) << t.screen_text();
    t.send(kEsc + "d");  // Esc, then a letter in the same write
    EXPECT_TRUE(t.wait_until([&] { return confirming(t, "D"); })) << t.screen_text();
    EXPECT_EQ(t.bells(), 0);
    t.send(kEsc + "q\r");
    EXPECT_EQ(exit_code(t.wait_exit(5000)), 0);
}

// Quitting before the terminal answered: the answer is waited for, so the
// shell after cemenu never reads it as typed.
TEST(Answers, AnAnswerOnItsWayAtTheEndIsWaitedForAndNotLeftToTheShell) {
    CourseFolder course;
    pty::Options o = cemenu_options(course.path());
    o.answer_delay_ms = 400;
    o.argv = {"/bin/sh", "-c",
              std::string(CEMENU_BINARY) +
                  "; echo exit=$?; stty -echo -icanon min 0 time 5; "
                  "printf 'left:'; od -An -c; echo :end"};
    pty::PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return title_shown(t); })) << t.screen_text();
    t.send(" q\r");
    ASSERT_TRUE(t.wait_until([&] { return t.output().find(":end") != std::string::npos; }))
        << t.output();
    const std::string after = t.output().substr(t.output().find("exit="));
    EXPECT_NE(after.find("exit=0\r\nleft::end"), std::string::npos) << after;
}

TEST(Answers, WhatTheTerminalSendsThatIsNoKeyPicksNothingAndDoesNotBeep) {
    CourseFolder course;
    auto t = start_at_menu(cemenu_options(course.path()));
    t->settle(100);
    const int bells = t->bells();
    const std::string strings[] = {
        "\x1b]11;rgb:0000/0000/0000\x1b\\",       // OSC colour report: B in it
        "\x1b[?" + std::string(40, '1') + ";6c",  // DA1 past the old cap: C after it
        "\x1b[" + std::string(200, '1') + ";4D",  // a CSI of 205 bytes
        "\x1bP1$r0;1m\x1b\\",                     // DCS
        "\x1b[12;40R",                            // a cursor position
    };
    for (const std::string& s : strings) t->send(s);
    t->settle(150);
    EXPECT_EQ(t->bells(), bells + 1) << "only the long CSI, one key, beeps";
    EXPECT_TRUE(menu_waiting(*t)) << t->screen_text();
    t->send("e");
    EXPECT_TRUE(t->wait_until([&] { return confirming(*t, "E"); })) << t->screen_text();
    t->send(kEsc + "q\r");
    EXPECT_EQ(exit_code(t->wait_exit(5000)), 0);
}

}  // namespace
}  // namespace cemenu::e2e
