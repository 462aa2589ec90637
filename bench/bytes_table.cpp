#include "bytes_table.h"

#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bound/replay.h"
#include "harness/cemenu_screens.h"
#include "runs.h"

namespace bench {
namespace {

using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

// A terminal as the programs meet it, and the bound each screen is held
// to: REP after any glyph where the terminal draws it and cemenu can know
// that by the time the screen is painted, else none. The title never
// waits for the answer, so it is held to no REP everywhere.
struct TerminalCase {
    const char* name;
    const char* term;
    bool drops_rep;       // ignores REP; answers where its cursor is truly
    int answer_delay_ms;  // -1: never answers
    bool cemenu_only;     // only a program that asks tells it apart
    bool title_rep, main_rep;
};

const TerminalCase kCases[] = {
    {"draws REP", kTerm, false, 0, false, false, true},
    {"drops REP", kTerm, true, 0, false, false, false},
    // The answer comes after the title has gone out, before the key.
    {"late 0.4 s", kTerm, false, 400, true, false, true},
    {"no answer", kTerm, false, -1, true, false, false},
    {"TERM=screen", kPlainTerm, false, 0, false, false, false},
};

struct Shown {
    std::size_t bytes = 0;
    Screen screen;
};

// A program's screens on one terminal: its first, and for cemenu's
// screens the main screen after a key. What does not show as it should
// is kept as it shows, for the table to say so.
std::vector<Shown> screens_of(const std::vector<std::string>& argv, const TerminalCase& c,
                              bool title_screens, std::string* first_bytes) {
    cemenu::pty::Options options = base_options(argv, c.term);
    options.ignores_repeat = c.drops_rep;
    options.answer_delay_ms = c.answer_delay_ms;
    PtyTerminal t(options);
    std::vector<Shown> out;
    t.wait_until([&] { return title_screens ? screens::title_shown(t) : peer_painted(t); }, 3000);
    t.settle(150);
    out.push_back({t.output_size(), screen_of(t)});
    if (first_bytes != nullptr) *first_bytes = t.output();
    if (!title_screens) return out;
    if (c.answer_delay_ms > 0) t.wait_until([&] { return !t.answers().empty(); }, 3000);
    const std::size_t before = t.output_size();
    t.send(" ");
    t.wait_until([&] { return screens::main_screen_whole(t); }, 3000);
    t.settle(150);
    out.push_back({t.output_size() - before, screen_of(t)});
    return out;
}

// `meant`: what the screen should show on this terminal; none where
// `shown` is that screen itself.
void print_row(const char* program, const char* screen, const TerminalCase& c, bool rep,
               const Shown& shown, const Screen* meant, ScreenBounds& bounds) {
    const Screen& should = meant != nullptr ? *meant : shown.screen;
    const BoundRules rules{rep ? Repeat::after_any_glyph : Repeat::never, false};
    const std::size_t fewest = bounds.of(should, c.term, rules);
    BoundRules with_dec = rules;
    with_dec.line_drawing = true;
    const std::size_t fewest_dec = bounds.of(should, c.term, with_dec);
    const std::string difference =
        meant != nullptr ? first_difference(without_clock(*meant), without_clock(shown.screen))
                         : std::string();
    std::printf("| %-8s | %-11s | %-11s | %6zu | %-24s | %6zu | %5.2f | %6zu | %-5s |\n", program,
                screen, c.name, shown.bytes, rep ? "REP after any glyph" : "no REP", fewest,
                static_cast<double>(shown.bytes) / static_cast<double>(fewest), fewest_dec,
                meant == nullptr     ? "ref"
                : difference.empty() ? "yes"
                                     : "no");
    if (!difference.empty()) std::printf("|   %s\n", difference.c_str());
}

// One pass through the screens, as a user takes it: each step's key, and
// what shows once its frame is there.
struct Step {
    const char* frame;
    std::string key;
    std::function<bool(const PtyTerminal&, int bells_before)> shown;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> kSteps = {
        {"title", "", [](const PtyTerminal& t, int) { return screens::title_shown(t); }},
        {"main screen", " ",
         [](const PtyTerminal& t, int) { return screens::main_screen_whole(t); }},
        {"a key it refuses", "x",
         [](const PtyTerminal& t, int bells) { return t.bells() > bells; }},
        {"a letter", "d", [](const PtyTerminal& t, int) { return screens::confirming(t, "D"); }},
        {"a letter while confirming", "e",
         [](const PtyTerminal& t, int bells) { return t.bells() > bells; }},
        {"Esc", screens::kEsc,
         [](const PtyTerminal& t, int) {
             return screens::menu_waiting(t) && t.text_at(22, 23, 34) == std::string(34, ' ');
         }},
        {"Q", "q", [](const PtyTerminal& t, int) { return screens::confirming(t, "Q"); }},
        {"Enter: the quit", screens::kEnter, nullptr},  // until the program has ended
    };
    return kSteps;
}

// The bytes of each step's frame; empty, having said why, when a step's
// frame did not show.
std::vector<std::size_t> frame_bytes(const std::string& program, const TerminalCase& c) {
    cemenu::pty::Options options = base_options({program}, c.term);
    options.ignores_repeat = c.drops_rep;
    options.answer_delay_ms = c.answer_delay_ms;
    PtyTerminal t(options);
    std::vector<std::size_t> bytes;
    std::size_t before = 0;
    for (const Step& step : steps()) {
        const int bells = t.bells();
        if (!step.key.empty()) t.send(step.key);
        if (step.shown == nullptr) {
            if (!check(t.wait_exit(5000) != -1, "the exit", t)) return {};
        } else {
            if (!check(t.wait_until([&] { return step.shown(t, bells); }, 3000), step.frame, t))
                return {};
            t.settle(150);
            // A late answer changes what the next frames may use: the key
            // waits for it, as a person's would come after it.
            if (c.answer_delay_ms > 0) t.wait_until([&] { return !t.answers().empty(); }, 3000);
        }
        bytes.push_back(t.output_size() - before);
        before = t.output_size();
    }
    return bytes;
}

}  // namespace

bool run_frames_table() {
    std::vector<std::vector<std::size_t>> cemenu, peer;
    for (const TerminalCase& c : kCases) {
        cemenu.push_back(frame_bytes(CEMENU_BINARY, c));
        peer.push_back(frame_bytes(CEMENU_CURSES, c));
        if (cemenu.back().empty() || peer.back().empty()) return false;
    }
    std::printf("| %-25s |", "frame: cemenu / curses");
    for (const TerminalCase& c : kCases) std::printf(" %-13s |", c.name);
    std::printf("\n|%s|", std::string(27, '-').c_str());
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        std::printf("%s|", std::string(15, '-').c_str());
    std::printf("\n");
    std::vector<std::string> more;
    for (std::size_t s = 0; s < steps().size(); ++s) {
        std::printf("| %-25s |", steps()[s].frame);
        for (std::size_t c = 0; c < std::size(kCases); ++c) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%zu / %zu", cemenu[c][s], peer[c][s]);
            std::printf(" %-13s |", cell);
            if (cemenu[c][s] > peer[c][s])
                more.push_back(std::string(steps()[s].frame) + " on " + kCases[c].name);
        }
        std::printf("\n");
    }
    if (more.empty()) {
        std::printf(
            "\ncemenu sends no more bytes than curses for any frame on any of these terminals.\n");
    } else {
        std::printf("\ncemenu sends more than curses for:");
        for (const std::string& m : more) std::printf(" %s;", m.c_str());
        std::printf("\n");
    }
    return true;
}

bool read_cemenu_title(std::string& cemenu_title) {
    const std::vector<Shown> shown = screens_of({CEMENU_BINARY}, kCases[0], true, &cemenu_title);
    // The title and the main screen after it.
    return shown.size() == 2 && !cemenu_title.empty();
}

bool run_bytes_table(ScreenBounds& bounds, std::string& cemenu_title) {
    std::printf("| %-8s | %-11s | %-11s | %6s | %-24s | %6s | %5s | %6s | %-5s |\n", "program",
                "screen", "terminal", "bytes", "the bound's rules", "fewest", "ratio", "w. DEC",
                "exact");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(10, '-').c_str(),
                std::string(13, '-').c_str(), std::string(13, '-').c_str(),
                std::string(8, '-').c_str(), std::string(26, '-').c_str(),
                std::string(8, '-').c_str(), std::string(7, '-').c_str(),
                std::string(8, '-').c_str(), std::string(7, '-').c_str());
    struct Program {
        const char* name;
        std::vector<std::string> argv;
        bool title_screens;
    };
    std::vector<Program> programs = {{"cemenu", {CEMENU_BINARY}, true},
                                     {"curses", {CEMENU_CURSES}, true}};
    for (const char* peer : {"dialog", "whiptail"}) {
        const std::string path = find_program(peer);
        if (!path.empty()) programs.push_back({peer, peer_argv(path), false});
    }
    // What each screen should show on a TERM: cemenu's (for the peer on its
    // screens) or the program's own, where the terminal draws everything.
    std::map<std::string, std::vector<Shown>> cemenus;
    for (const Program& p : programs) {
        std::map<std::string, std::vector<Shown>> own;
        for (const TerminalCase& c : kCases) {
            if (c.cemenu_only && &p != &programs.front()) continue;
            const bool is_cemenu = &p == &programs.front();
            // Where the terminal draws all and answers at once, a program's
            // screens are what they should be; cemenu's are the peer's too.
            const bool reference =
                !c.drops_rep && c.answer_delay_ms == 0 && (is_cemenu || !p.title_screens);
            std::string* title =
                is_cemenu && reference && std::string(c.term) == kTerm ? &cemenu_title : nullptr;
            const std::vector<Shown> shown = screens_of(p.argv, c, p.title_screens, title);
            auto& meant = p.title_screens ? cemenus : own;
            if (reference) meant[c.term] = shown;
            const auto found = meant.find(c.term);
            if (found == meant.end() || found->second.size() != shown.size()) {
                std::fprintf(
                    stderr, "cemenu_bench: %s showed %zu screens on %s, not as many as it should\n",
                    p.name, shown.size(), c.name);
                return false;
            }
            const char* names[] = {p.title_screens ? "title" : "own menu", "main screen"};
            for (std::size_t i = 0; i < shown.size(); ++i)
                print_row(p.name, names[i], c, i == 0 ? c.title_rep : c.main_rep, shown[i],
                          reference ? nullptr : &found->second[i].screen, bounds);
        }
    }
    // The rule between: what repeating plain characters only would be worth.
    const auto found = cemenus.find(kTerm);
    if (found == cemenus.end() || found->second.size() != 2 || cemenu_title.empty()) {
        std::fprintf(stderr, "cemenu_bench: cemenu's screens on %s are not known\n", kTerm);
        return false;
    }
    std::size_t fewest[2][3];
    const Repeat repeats[] = {Repeat::after_any_glyph, Repeat::after_ascii_only, Repeat::never};
    for (int screen = 0; screen < 2; ++screen) {
        for (int r = 0; r < 3; ++r)
            fewest[screen][r] = bounds.of(found->second[static_cast<std::size_t>(screen)].screen,
                                          kTerm, BoundRules{repeats[r], false});
    }
    std::printf(
        "\nFewest bytes with REP after any glyph / after plain ASCII characters only / never,\n"
        "TERM=%s: title %zu / %zu / %zu, main screen %zu / %zu / %zu.\n",
        kTerm, fewest[0][0], fewest[0][1], fewest[0][2], fewest[1][0], fewest[1][1], fewest[1][2]);
    return true;
}

}  // namespace bench
