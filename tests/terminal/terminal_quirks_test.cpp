// What cemenu trusts a terminal with, for entries as Debian ships them, in
// the environments users run them in, after the answers terminals give.
#include "terminal/terminal_quirks.h"

#include <gtest/gtest.h>

#include <string>

namespace cemenu {
namespace {

std::string describe(const Quirks& q) {
    return std::string(q.rep ? "rep " : "") + (q.bce ? "bce " : "") + std::to_string(q.colours) +
           " colours" + (q.reset_charset ? " ESC(B" : "") + (q.title_stack ? " titles" : "") +
           (q.sgr0_ends_line_drawing ? " sgr0-rmacs" : "") + (q.ask_terminal ? " ask" : "") +
           (q.sgr_joined ? " SGR-joined" : "");
}

TEST(TerminalQuirks, DecidedFromTheEntryTheEnvironmentAndTheTerminalsAnswers) {
    FarEnd nothing;
    FarEnd screen_env;
    screen_env.in_screen = true;
    FarEnd tmux_env;
    tmux_env.in_tmux = true;
    FarEnd no_color;
    no_color.no_color = true;
    // Answers: the repeat drawn or not, and the device attributes of
    // xterm or libvterm (0-ish), GNU screen 4.09 (83), tmux 3.3a (84).
    auto answered = [](FarEnd far_end, bool repeated, int device) {
        far_end.repeats_any_glyph = repeated;
        far_end.device_kind = device;
        return far_end;
    };
    struct Case {
        const char* what;
        const char* term;
        FarEnd far_end;
        const char* quirks;
    };
    const Case cases[] = {
        {"xterm, not asked yet", "xterm-256color", nothing,
         "bce 256 colours titles sgr0-rmacs ask SGR-joined"},
        {"xterm that drew the repeat", "xterm-256color", answered(nothing, true, 0),
         "rep bce 256 colours titles sgr0-rmacs SGR-joined"},
        {"mosh, or urxvt with TERM forced", "xterm-256color", answered(nothing, false, 1),
         "bce 256 colours titles sgr0-rmacs SGR-joined"},
        {"tmux across ssh (no TMUX)", "xterm-256color", answered(nothing, false, 84),
         "bce 256 colours titles sgr0-rmacs SGR-joined"},
        {"screen across ssh (no STY)", "xterm-256color", answered(nothing, false, 83),
         "256 colours titles sgr0-rmacs SGR-joined"},
        {"screen with TERM forced, not asked yet", "xterm-256color", screen_env,
         "256 colours titles sgr0-rmacs ask SGR-joined"},
        {"tmux with TERM forced, drew the repeat", "xterm-256color", answered(tmux_env, true, 84),
         "rep bce 256 colours titles sgr0-rmacs SGR-joined"},
        {"NO_COLOR", "xterm-256color", answered(no_color, true, 0),
         "rep bce 0 colours titles sgr0-rmacs SGR-joined"},
        {"NO_COLOR on 8 colours", "linux", no_color,
         "bce 0 colours ESC(B sgr0-rmacs ask SGR-joined"},
        {"VTE", "vte-256color", answered(nothing, true, 65),
         "rep bce 256 colours ESC(B titles sgr0-rmacs SGR-joined"},
        {"st: no rep, nothing to ask", "st-256color", nothing,
         "bce 256 colours ESC(B titles ask SGR-joined"},
        {"st, answered", "st-256color", answered(nothing, false, 0),
         "bce 256 colours ESC(B titles SGR-joined"},
        {"tmux's own entry inside tmux", "tmux-256color", tmux_env,
         "256 colours ESC(B titles sgr0-rmacs SGR-joined"},
        {"tmux's own entry across ssh", "tmux-256color", answered(nothing, false, 84),
         "256 colours ESC(B titles sgr0-rmacs SGR-joined"},
        {"tmux's own entry elsewhere", "tmux-256color", answered(nothing, false, 1),
         "256 colours ESC(B sgr0-rmacs SGR-joined"},
        {"screen's own entry inside screen", "screen", screen_env,
         "8 colours ESC(B sgr0-rmacs SGR-joined"},
        {"screen's own entry across ssh", "screen", answered(nothing, false, 83),
         "8 colours ESC(B sgr0-rmacs SGR-joined"},
        {"vt100", "vt100", nothing, "0 colours ESC(B sgr0-rmacs ask"},
        // Colours, but no ECMA-48 default colours (op sets white on black,
        // or resets everything): such a console knows no 22 or 27 either.
        {"DOS ANSI.SYS", "ansi.sys", nothing, "8 colours ESC(B ask"},
        {"SCO console", "scoansi", nothing, "bce 8 colours ESC(B ask"},
        {"Sun console", "sun-color", nothing, "8 colours ESC(B ask"},
    };
    for (const Case& k : cases) {
        const auto entry = capabilities_of(k.term);
        ASSERT_TRUE(entry.has_value()) << k.term;
        EXPECT_EQ(describe(decide_quirks(*entry, k.far_end)), k.quirks) << k.what;
    }
    // The built-in description: no rep, no bce, 8 colours.
    EXPECT_EQ(describe(decide_quirks(plain_ansi_capabilities(), nothing)),
              "8 colours ESC(B ask SGR-joined");
    EXPECT_EQ(describe(decide_quirks(plain_ansi_capabilities(), answered(nothing, false, 84))),
              "8 colours ESC(B titles SGR-joined");
}

TEST(TerminalQuirks, TheQuestionIsAskedOnRowTwoAndItsAnswersRead) {
    const auto xterm = capabilities_of("xterm-256color");
    ASSERT_TRUE(xterm.has_value());
    // The cursor goes to row 2, column 1, one three-byte glyph is drawn and CSI 1 b asks for one
    // more of it. The cursor then stands in column 3 if the repeat was drawn, in column 2 if not.
    // The position request goes last, so its reply closes the exchange.
    EXPECT_EQ(TerminalQuestion::bytes(*xterm, FarEnd{}, true, 25, 80),
              "\x1b[2;1H\xe2\x95\x90\x1b[1b\x1b[>c\x1b[6n");
    // With false as the third argument the glyph is a plain ASCII hyphen, still one column wide,
    // so the same columns tell the result.
    EXPECT_EQ(TerminalQuestion::bytes(*xterm, FarEnd{}, false, 25, 80),
              "\x1b[2;1H-\x1b[1b\x1b[>c\x1b[6n");
    // Without rep only the device attributes matter; the cursor still
    // stands on row 2 when its position is asked.
    EXPECT_EQ(TerminalQuestion::bytes(*capabilities_of("tmux-256color"), FarEnd{}, true, 25, 80),
              "\x1b[2;1H\x1b[>c\x1b[6n");
    // Nothing to learn, or no room: nothing asked.
    FarEnd in_screen;
    in_screen.in_screen = true;
    EXPECT_EQ(TerminalQuestion::bytes(*capabilities_of("screen"), in_screen, true, 25, 80), "");
    // With 1 in place of 25 there is no row 2 to draw on.
    EXPECT_EQ(TerminalQuestion::bytes(*xterm, FarEnd{}, true, 1, 80), "");

    struct Case {
        const char* what;
        TerminalAnswer answer;
        bool last;
        std::optional<bool> repeated;
        std::optional<int> device;
    };
    // Only a reply of exactly row 2, column 3 counts as a repeat; any other position gives false,
    // not empty, so the question is settled either way. The device is the first parameter of a '>'
    // reply, 83 out of {83, 40900, 0}, and such a reply doesn't end the exchange.
    const Case cases[] = {
        {"the repeat drawn", {0, 'R', {2, 3}}, true, true, {}},
        {"the repeat ignored (or, as tmux, repeated for ASCII only)",
         {0, 'R', {2, 2}},
         true,
         false,
         {}},
        {"a garbled position", {0, 'R', {2, 3, 1}}, true, false, {}},
        {"a position elsewhere", {0, 'R', {5, 3}}, true, false, {}},
        {"GNU screen's attributes", {'>', 'c', {83, 40900, 0}}, false, {}, 83},
        {"primary attributes are no answer to this", {'?', 'c', {62, 22}}, false, {}, {}},
    };
    for (const Case& k : cases) {
        // A fresh far end for each row, so an expected empty value proves that hear left the field
        // alone.
        FarEnd far_end;
        EXPECT_EQ(TerminalQuestion::hear(k.answer, far_end), k.last) << k.what;
        EXPECT_EQ(far_end.repeats_any_glyph, k.repeated) << k.what;
        EXPECT_EQ(far_end.device_kind, k.device) << k.what;
    }
}

// Whether leaving the alternate screen shows the user's screen again (else
// the quit leaves a clean one), whether the modes other programs leave on
// can be turned off without a stray glyph, and whether the viewer clears
// the screen itself (else cemenu hands it a clean one: vt100's clear would
// cost it 50 ms a time).
TEST(TerminalQuirks, WhoGivesTheUsersScreenBackTakesTheReportModesOffAndLetsTheViewerClear) {
    auto device = [](int kind, int version) {
        FarEnd far_end;
        far_end.device_kind = kind;
        far_end.device_version = version;
        return far_end;
    };
    FarEnd screen_env;
    screen_env.in_screen = true;
    struct Case {
        const char* what;
        const char* term;
        FarEnd far_end;
        bool given_back, report_modes, viewer_clears;
    };
    const Case cases[] = {
        {"xterm", "xterm-256color", FarEnd{}, true, true, true},
        {"xterm that answered as itself", "xterm-256color", device(41, 390), true, true, true},
        {"tmux", "tmux-256color", device(84, 0), true, true, true},
        {"kitty (a VT220 of another version)", "xterm-256color", device(1, 4000), true, true, true},
        {"mosh's server", "xterm-256color", device(1, 10), false, true, true},
        {"GNU screen (STY)", "screen-256color", screen_env, false, true, true},
        {"GNU screen across ssh", "xterm-256color", device(83, 40900), false, true, true},
        {"the Linux console: no alternate screen", "linux", FarEnd{}, false, true, false},
        // Its rmcup clears the screen: whatever term.el makes of ?47.
        {"emacs' terminal", "eterm-color", FarEnd{}, true, true, true},
        {"vt100: none, and a clear with a delay", "vt100", FarEnd{}, false, true, false},
        {"vt220: none", "vt220", FarEnd{}, false, true, false},
        {"vt52: no ECMA-48", "vt52", FarEnd{}, false, false, false},
    };
    for (const Case& k : cases) {
        const auto entry = capabilities_of(k.term);
        ASSERT_TRUE(entry.has_value()) << k.term;
        const Quirks q = decide_quirks(*entry, k.far_end);
        EXPECT_EQ(q.screen_given_back, k.given_back) << k.what;
        EXPECT_EQ(q.report_modes, k.report_modes) << k.what;
        EXPECT_EQ(q.viewer_clears, k.viewer_clears) << k.what;
    }
    // The version comes with the kind.
    FarEnd heard;
    EXPECT_FALSE(TerminalQuestion::hear({'>', 'c', {1, 10, 0}}, heard));
    EXPECT_EQ(heard.device_kind, 1);
    EXPECT_EQ(heard.device_version, 10);
}

}  // namespace
}  // namespace cemenu
