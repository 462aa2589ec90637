/*
 * Times cemenu against other programs and prints their medians and ratios. start_up() and keys()
 * return functions that perform one run and store milliseconds under a figure's name.
 * run_paired_timings() puts such functions in pairs, has interleaved() run each pair for the given
 * rounds, and passes the result to print_rows(). Both sides of a pair must use the same names for
 * their figures to be compared.
 */
#include "paired_timings.h"

#include <cstdio>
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

constexpr const char* kStart = "start to first screen";
constexpr const char* kTitleKey = "title's key to the main screen";
constexpr const char* kLetter = "letter to confirmation";
constexpr const char* kEsc = "Esc to the menu again";
constexpr const char* kBeep = "a key it refuses to its beep";

enum class Shows {
    kTitle,        // cemenu's title
    kTitleAndKey,  // cemenu's title, then its main screen after a key
    kOwnMenu,      // dialog's or whiptail's menu
};

// From the start until the program's first screen shows, and the key that
// leaves the title where it has one; `answer_delay_ms` as the harness's.
Timed start_up(std::vector<std::string> argv, Shows shows, int answer_delay_ms = 0) {
    // Everything is captured by value, because the function runs long after start_up() has
    // returned.
    return [argv, shows, answer_delay_ms](Ms& out) {
        cemenu::pty::Options options = base_options(argv);
        options.answer_delay_ms = answer_delay_ms;
        // Taken before the terminal is made, so launching the process is part of the figure. A new
        // process is started for every run.
        const auto start = Clock::now();
        PtyTerminal t(options);
        const double shown = time_until(
            t, [&] { return shows == Shows::kOwnMenu ? peer_painted(t) : screens::title_shown(t); },
            start);
        if (!check(shown, "the first screen", t)) return false;
        out[kStart] = shown;
        if (shows != Shows::kTitleAndKey) return true;
        // Lets the rest of the title's output arrive first, so that it is not mixed up with the
        // answer to the key.
        t.settle(20);
        const auto key_at = Clock::now();
        t.send(" ");
        const double menu = time_until(
            t, [&] { return screens::main_screen_whole(t); }, key_at);
        if (!check(menu, "the main screen", t)) return false;
        out[kTitleKey] = menu;
        return true;
    };
}

// A program with cemenu's menu, started once and left at the menu; each
// run sends a key it refuses, picks the next letter and takes it back.
Timed keys(const std::string& program) {
    // Held through shared pointers so that copies of the returned function use the same running
    // program and the same place in the letters.
    auto t = std::make_shared<std::unique_ptr<PtyTerminal>>();
    auto next = std::make_shared<int>(0);
    return [program, t, next](Ms& out) {
        // Only the first run gets here: starting the program and leaving its title are not timed.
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
        // The count runs on through all runs, so the beep is recognised as a rise above this
        // value.
        const int bells = term.bells();
        const auto refused_at = Clock::now();
        term.send("x");
        const double beep = time_until(
            term, [&] { return term.bells() > bells; }, refused_at);
        if (!check(beep, "the beep", term)) return false;
        out[kBeep] = beep;
        term.settle(10);
        // Goes through the eleven letters in turn, so the twelfth run is back at A. The key is
        // sent in lower case and the confirmation looked up in capitals.
        const std::string letter(1, "ABCDEFGHIJQ"[(*next)++ % 11]);
        const auto key_at = Clock::now();
        term.send(std::string(1, static_cast<char>(letter[0] - 'A' + 'a')));
        const double confirm = time_until(
            term, [&] { return screens::confirming(term, letter); }, key_at);
        if (!check(confirm, "the confirmation", term)) return false;
        term.settle(10);
        // Leaves the confirmation again, as the next run must start at the menu; a negative time
        // means that this failed.
        const double back = redo_ms(term);
        if (back < 0) return false;
        out[kLetter] = confirm;
        out[kEsc] = back;
        return true;
    };
}

// `target` is only printed beside the ratio; nothing here compares the two or fails because of it.
struct Pair {
    const char* other;
    const char* target;  // for cemenu / other
    Timed cemenu, program;
};

void print_rows(const Pair& p, const Paired& result) {
    for (const std::string& name : result.ratio.names()) {
        char range[32];
        std::snprintf(range, sizeof range, "%.2f-%.2f", result.ratio.min(name),
                      result.ratio.max(name));
        // The ratio is the median of the collected ratios, not one median divided by the other, so
        // it need not agree exactly with the two columns before it.
        std::printf("| %-30s | %-22s | %9.2f | %9.2f | %7.2f | %-14s | %-9s |\n", name.c_str(),
                    p.other, result.a.median(name), result.b.median(name),
                    result.ratio.median(name), range, p.target);
    }
}

}  // namespace

bool run_paired_timings(int rounds, const std::string& floor_screen) {
    std::vector<Pair> pairs;
    // The floor program writes the bytes in floor_screen, so it is recognised by the same title as
    // cemenu.
    pairs.push_back({"floor", "<= 1.5", start_up({CEMENU_BINARY}, Shows::kTitle),
                     start_up({CEMENU_FLOOR, floor_screen}, Shows::kTitle)});
    // A terminal that never answers: the bounded wait, once.
    pairs.push_back({"floor, no answer", "-", start_up({CEMENU_BINARY}, Shows::kTitle, -1),
                     start_up({CEMENU_FLOOR, floor_screen}, Shows::kTitle, -1)});
    pairs.push_back({"curses, same screens", "< 1", start_up({CEMENU_BINARY}, Shows::kTitleAndKey),
                     start_up({CEMENU_CURSES}, Shows::kTitleAndKey)});
    pairs.push_back({"curses, same screens", "< 1", keys(CEMENU_BINARY), keys(CEMENU_CURSES)});
    for (const char* peer : {"dialog", "whiptail"}) {
        const std::string path = find_program(peer);
        // A program that is not installed just leaves its rows out.
        if (path.empty()) continue;
        pairs.push_back({peer, "-", start_up({CEMENU_BINARY}, Shows::kTitle),
                         start_up(peer_argv(path), Shows::kOwnMenu)});
    }
    std::printf(
        "| %-30s | %-22s | %9s | %9s | %7s | %-14s | %-9s |\n"
        "|%s|%s|%s|%s|%s|%s|%s|\n",
        "figure (ms)", "B", "cemenu", "B", "ratio", "lowest-highest", "target",
        std::string(32, '-').c_str(), std::string(24, '-').c_str(), std::string(11, '-').c_str(),
        std::string(11, '-').c_str(), std::string(9, '-').c_str(), std::string(16, '-').c_str(),
        std::string(11, '-').c_str());
    for (Pair& p : pairs) {
        Paired result;
        // The first pair that fails ends the table; rows printed before it remain.
        if (!interleaved(rounds, p.cemenu, p.program, result)) return false;
        print_rows(p, result);
    }
    return true;
}

}  // namespace bench
