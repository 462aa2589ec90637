/*
 * Times cemenu against other programs doing comparable work and prints a table of medians and
 * ratios. Each comparison is a Pair holding two closures, built by start_up() or keys(), that
 * drive a program in a pseudo-terminal and file milliseconds under figure names.
 * run_paired_timings() hands both closures to interleaved(), then print_rows() looks the figures
 * up again by those same names. A step that fails its check makes the closure return false, and a
 * failed pair ends the whole run.
 */
#include "paired_timings.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "harness/cemenu_screens.h"
#include "rounds.h"
#include "runs.h"

namespace bench {
namespace {

using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;
using Ms = std::map<std::string, double>;

// These strings are both the keys the closures write and the labels the table prints. A row whose
// key neither closure fills is left out by print_rows() without an error.
constexpr const char* kFirstByte = "start to the first byte";
constexpr const char* kStart = "start to the whole title";
constexpr const char* kFirstScreen = "start to the first screen";
constexpr const char* kTitleKey = "title's key to main screen";
constexpr const char* kLetter = "letter to confirmation";
constexpr const char* kBeep = "a key it refuses to its beep";
constexpr const char* kEsc = "Esc to the menu again";
constexpr const char* kQuit = "Q Enter to the exit";

enum class Shows {
    kTitle,         // cemenu's title
    kTitleAndMenu,  // cemenu's title, its main screen after a key, the quit
    kOwnMenu,       // dialog's or whiptail's menu
};

// From the start until the program's first byte and its first screen shows
// whole; where it has cemenu's screens, the title's key to the whole main
// screen and Q Enter to the program's end. `answer_delay_ms` as the
// harness's.
Timed start_up(std::vector<std::string> argv, Shows shows, const ScreenTexts& whole,
               int answer_delay_ms = 0, const char* start_name = kStart) {
    // Nothing starts here; each call of the closure launches a fresh program. `whole` is held by
    // reference, so the caller's texts must outlive the closure, while the other arguments are
    // copied.
    return [argv, shows, &whole, answer_delay_ms, start_name](Ms& out) {
        cemenu::pty::Options options = base_options(argv);
        options.answer_delay_ms = answer_delay_ms;
        // Read before the terminal object exists, so launching the program counts. Both waits
        // below measure from this same instant, which makes the first byte a part of the
        // whole-screen figure and not an addend to it.
        const auto start = Clock::now();
        PtyTerminal t(options);
        const double first = time_until(
            t, [&] { return t.output_size() > 0; }, start);
        if (!check(first, "the first byte", t)) return false;
        const double shown = time_until(
            t, [&] { return shows == Shows::kOwnMenu ? peer_painted(t) : whole.title_whole(t); },
            start);
        if (!check(shown, "the first screen", t)) return false;
        out[kFirstByte] = first;
        // The caller picks the key, so the same measurement can be filed as a title or, beside
        // dialog and whiptail, as a first screen.
        out[start_name] = shown;
        if (shows != Shows::kTitleAndMenu) return true;
        // The pause comes before the clock is read, so it adds nothing to the key's figure.
        t.settle(20);
        const auto key_at = Clock::now();
        t.send(" ");
        const double menu = time_until(
            t, [&] { return whole.main_whole(t); }, key_at);
        if (!check(menu, "the main screen", t)) return false;
        out[kTitleKey] = menu;
        t.settle(20);
        t.send("q");
        // Waiting for the confirmation first keeps the handling of the letter out of kQuit, which
        // then covers only Enter to the exit.
        if (!check(t.wait_until([&] { return screens::confirming(t, "Q"); }), "the quit's pick", t))
            return false;
        t.settle(20);
        const auto enter_at = Clock::now();
        t.send(screens::kEnter);
        if (!check(t.wait_exit(5000) != -1, "the exit", t)) return false;
        out[kQuit] = ms_since(enter_at);
        return true;
    };
}

// A program with cemenu's menu, started once and left at the menu; each
// run sends a key it refuses, picks the next letter and takes it back.
Timed keys(const std::string& program) {
    // Shared pointers keep the closure copyable, and its copies all work on one terminal and one
    // letter counter.
    auto t = std::make_shared<std::unique_ptr<PtyTerminal>>();
    auto next = std::make_shared<int>(0);
    return [program, t, next](Ms& out) {
        // The first call starts the program and passes the title, outside any figure; later calls
        // find the menu already waiting.
        if (!*t) {
            *t = std::make_unique<PtyTerminal>(base_options({program}));
            PtyTerminal& term = **t;
            if (!check(term.wait_until([&] { return screens::title_shown(term); }), "the title",
                       term))
                return false;
            term.send(" ");
            if (!check(term.wait_until([&] { return screens::menu_waiting(term); }), "the menu",
                       term))
                return false;
        }
        PtyTerminal& term = **t;
        term.settle(10);
        // The bell count is compared with this earlier reading, since the terminal lives on across
        // runs and has bells from previous ones: after 3, the wait ends at 4.
        const int bells = term.bells();
        const auto refused_at = Clock::now();
        term.send("x");
        const double beep = time_until(
            term, [&] { return term.bells() > bells; }, refused_at);
        if (!check(beep, "the beep", term)) return false;
        out[kBeep] = beep;
        term.settle(10);
        // Runs walk through the entries in turn: run 0 picks A, run 10 picks Q, run 11 picks A
        // again. Q does not end the program, because the pick is taken back and never confirmed
        // with Enter.
        const std::string letter(1, "ABCDEFGHIJQ"[(*next)++ % 11]);
        const auto key_at = Clock::now();
        // Sent in lower case, C as 'c', while the confirmation is looked for with the capital.
        term.send(std::string(1, static_cast<char>(letter[0] - 'A' + 'a')));
        const double confirm = time_until(
            term, [&] { return screens::confirming(term, letter); }, key_at);
        if (!check(confirm, "the confirmation", term)) return false;
        term.settle(10);
        const double back = redo_ms(term);
        if (back < 0) return false;
        out[kLetter] = confirm;
        out[kEsc] = back;
        return true;
    };
}

// The target is text for the reader; no code here compares a ratio with it.
struct Row {
    const char* figure;
    const char* target;  // for cemenu / other; "-" where none
};

// The order matters: cemenu's closure goes to interleaved() first, so `a` in the result is cemenu
// and `b` the other program.
struct Pair {
    const char* other;
    std::vector<Row> rows;
    Timed cemenu, program;
};

void print_rows(const Pair& p, const Paired& result) {
    for (const Row& row : p.rows) {
        const std::string name = row.figure;
        if (!result.ratio.has(name)) continue;
        char range[32];
        std::snprintf(range, sizeof range, "%.2f-%.2f", result.ratio.min(name),
                      result.ratio.max(name));
        std::printf("| %-28s | %-20s | %9.2f | %9.2f | %7.2f | %-14s | %-10s |\n", name.c_str(),
                    p.other, result.a.median(name), result.b.median(name),
                    result.ratio.median(name), range, row.target);
    }
}

}  // namespace

// Returns false at the first pair that fails; rows of earlier pairs are already printed by then.
bool run_paired_timings(int rounds, const std::string& floor_screen, const ScreenTexts& whole) {
    std::vector<Pair> pairs;
    pairs.push_back({"floor",
                     {{kFirstByte, "<= 1.1"}, {kStart, "<= 1.5"}},
                     start_up({CEMENU_BINARY}, Shows::kTitle, whole),
                     start_up({CEMENU_FLOOR, floor_screen}, Shows::kTitle, whole)});
    // A terminal that never answers: the bounded wait, once.
    pairs.push_back({"floor, no answer",
                     {{kFirstByte, "-"}, {kStart, "-"}},
                     start_up({CEMENU_BINARY}, Shows::kTitle, whole, -1),
                     start_up({CEMENU_FLOOR, floor_screen}, Shows::kTitle, whole, -1)});
    pairs.push_back(
        {"curses, same screens",
         {{kFirstByte, "-"}, {kStart, "<= 0.9"}, {kTitleKey, "<= 0.9"}, {kQuit, "<= 0.9"}},
         start_up({CEMENU_BINARY}, Shows::kTitleAndMenu, whole),
         start_up({CEMENU_CURSES}, Shows::kTitleAndMenu, whole)});
    // A separate pair from the one above because keys() keeps one process for all its runs,
    // whereas start_up() needs a new one each time.
    pairs.push_back({"curses, same screens",
                     {{kLetter, "<= 0.9"}, {kBeep, "<= 0.9"}, {kEsc, "1 (25 ms)"}},
                     keys(CEMENU_BINARY),
                     keys(CEMENU_CURSES)});
    // dialog and whiptail show a menu of their own: cemenu's title against
    // it, for scale.
    for (const char* peer : {"dialog", "whiptail"}) {
        const std::string path = find_program(peer);
        // A peer that isn't installed just drops its row and does not fail the benchmark.
        if (path.empty()) continue;
        pairs.push_back({peer,
                         {{kFirstScreen, "-"}},
                         start_up({CEMENU_BINARY}, Shows::kTitle, whole, 0, kFirstScreen),
                         start_up(peer_argv(path), Shows::kOwnMenu, whole, 0, kFirstScreen)});
    }
    // Each dash run is its column's width plus the two spaces around it, such as 28 + 2 = 30;
    // change a width here and in print_rows() together.
    std::printf(
        "| %-28s | %-20s | %9s | %9s | %7s | %-14s | %-10s |\n"
        "|%s|%s|%s|%s|%s|%s|%s|\n",
        "figure (ms)", "B", "cemenu", "B", "ratio", "lowest-highest", "target",
        std::string(30, '-').c_str(), std::string(22, '-').c_str(), std::string(11, '-').c_str(),
        std::string(11, '-').c_str(), std::string(9, '-').c_str(), std::string(16, '-').c_str(),
        std::string(12, '-').c_str());
    for (Pair& p : pairs) {
        Paired result;
        if (!interleaved(rounds, p.cemenu, p.program, result)) return false;
        print_rows(p, result);
    }
    return true;
}

}  // namespace bench
