// Runs cemenu, and beside it the curses peer on the same screens and
// dialog and whiptail on their own menu of the same eleven entries, in the
// same pseudo-terminal set-up (80x25, xterm-256color, C.UTF-8), and prints
// the figures a user feels: with how many bytes each screen is painted on
// each kind of terminal, against the exact fewest under that terminal's
// rules; how soon it starts and answers each key, in interleaved rounds
// against the floor and the peer; writes, what waiting costs, memory.
//
// usage: cemenu_bench [--rounds N] [--sessions N] [--session-rounds N]
//                     [--runs N] [--idle SECONDS] [--tries N] [--before PROGRAM]
//                     [--only bytes,frames,timings,sessions,others]
//        cemenu_bench --faults    (the fault cases instead)
//        cemenu_bench --documents (documents of any size and kind instead)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bytes_table.h"
#include "documents_bench.h"
#include "faults.h"
#include "harness/cemenu_screens.h"
#include "harness/process_state.h"
#include "harness/pty_terminal.h"
#include "harness/scratch_folder.h"
#include "harness/storms.h"
#include "measure.h"
#include "paired_timings.h"
#include "runs.h"
#include "screen_bounds.h"
#include "sessions.h"
#include "writes.h"

namespace {

using bench::base_options;
using bench::check;
using bench::Clock;
using bench::Figures;
using bench::kTerm;
using bench::ms_since;
using bench::time_until;
using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

// The defaults here are repeated as plain text in kUsage, so a change to one needs the other.
// read_options raises the numbers it reads to a lowest value; what is set here is not checked
// again.
struct Settings {
    int runs = 5;
    int idle_seconds = 5;
    int tries = 20;
    int rounds = 31;
    int sessions = 500;  // at once
    int session_rounds = 31;
    // Left empty, no second build is measured. Only the "others" table makes use of it.
    std::string before;  // an earlier build of cemenu, measured beside this one
    // The tables to print, by name; all of them when empty.
    std::set<std::string> only;
    // With --only bytes,frames this is true for "bytes" and "frames" and false for the rest. A
    // name misspelt in a call would be false whenever --only is given, with no message.
    bool shows(const char* table) const { return only.empty() || only.count(table) != 0; }
};

// These must match the names main() passes to shows(), since read_options refuses a name that is
// not listed here. The order on the command line has no effect: main() prints the tables in its
// own order.
constexpr const char* kTables[] = {"bytes", "frames", "timings", "sessions", "others"};

// What the runs share: the bounds worked out so far and a folder for logs.
struct Bench {
    Settings settings;
    bench::ScreenBounds bounds;
    // Holds the strace logs and the copy of cemenu's title that is handed to the paired timings.
    cemenu::harness::ScratchFolder scratch{"cemenu-bench"};
};

// Sends `key` and returns the milliseconds until the first byte of the
// program's answer.
double answer_ms(PtyTerminal& t, const std::string& key) {
    // Any byte after this point counts as the answer, even one left over from the frame before.
    // That is why callers let the terminal settle between keys where an answer is longer than one
    // byte.
    const std::size_t before = t.output_size();
    // The clock starts before the key is sent, so the cost of sending it is part of the figure.
    const auto start = Clock::now();
    t.send(key);
    return time_until(
        t, [&] { return t.output_size() > before; }, start, 3000);
}

// Adds what the program used while no key was sent, as the difference between two readings of its
// running totals. Both figures are for the whole span and not per second, so runs with different
// --idle values do not compare directly.
void add_idle(Figures& f, PtyTerminal& t, int seconds) {
    const auto before = cemenu::harness::cost_of(t.pid());
    // Pumping, and not merely sleeping, keeps the terminal's side served while the time passes.
    t.pump(seconds * 1000);
    const auto after = cemenu::harness::cost_of(t.pid());
    f.add("idle CPU (ms)", after.cpu_ms - before.cpu_ms);
    // A process that blocks to wait gives up the processor of its own accord, so each sleep counts
    // as one voluntary switch: 8 before and 10 after means it went back to sleep twice.
    f.add("idle wake-ups",
          static_cast<double>(after.voluntary_switches - before.voluntary_switches));
}

// Through the title to the main screen.
bool reach_main_screen(PtyTerminal& t) {
    if (!check(t.wait_until([&] { return screens::title_shown(t); }), "the title", t)) return false;
    t.settle(100);
    t.send(" ");
    if (!check(t.wait_until([&] { return screens::main_screen_whole(t); }), "the main screen", t))
        return false;
    // The rest of the paint must be in before the caller starts to measure, or it would be counted
    // as idle work or as the answer to the first key.
    t.settle(100);
    return true;
}

// One whole life of the program, in an order that matters: idle on an untouched main screen, then
// the keys, then the viewer, then the memory peak, and last the hang-up, which ends the process.
// It stops at the first step that fails, and the figures added until then stay in `f`.
bool run_cemenu(Bench& b, Figures& f, const std::string& binary) {
    const Settings& s = b.settings;
    PtyTerminal t(base_options({binary}));
    if (!reach_main_screen(t)) return false;
    add_idle(f, t, s.idle_seconds);

    for (int i = 0; i < s.tries; ++i) {
        // Goes round the ten letters: try 12 gives "C", and the default 20 tries use each letter
        // twice. The capital is what the screen shows while confirming; the key sent is the small
        // letter.
        const std::string letter(1, "ABCDEFGHIJ"[i % 10]);
        // In ASCII a small letter lies 32 above its capital: "A" is 65 and "a" is 97. The time is
        // to the first byte only; the check that follows waits until the letter is really shown.
        f.add("key answer (ms)", answer_ms(t, std::string(1, static_cast<char>(letter[0] + 32))));
        if (!check(time_until(
                       t, [&] { return screens::confirming(t, letter); }, Clock::now()),
                   "the echo", t)) {
            return false;
        }
        t.settle(10);
        // The Esc also takes back the pick, so that the next letter meets a waiting menu again. A
        // negative time means that this did not happen.
        const double esc = bench::redo_ms(t);
        if (esc < 0) return false;
        f.add("lone Esc to its effect (ms)", esc);
        t.settle(10);
    }

    // A fixed five picks, whatever --tries says: with the default 5 runs the median is taken over
    // 25 repaints.
    for (int i = 0; i < 5; ++i) {
        t.send("a");
        if (!check(t.wait_until([&] { return screens::confirming(t, "A"); }), "the pick", t))
            return false;
        // Only what was written after Enter counts: the screen may still show
        // the last run's viewer, or already the menu painted over it.
        const std::size_t enter_at = t.output_size();
        t.send(screens::kEnter);
        // Set from inside the wait below and used after it, so that the place of the marker in the
        // output is known as well as the fact that it came.
        std::size_t done = std::string::npos;
        if (!check(t.wait_until([&] {
                done = t.output().find("VIEWER-DONE", enter_at);
                return done != std::string::npos;
            }),
                   "the viewer", t)) {
            return false;
        }
        // Taken when this process has seen the marker, so the figure leaves out the viewer's own
        // run.
        const auto done_at = Clock::now();
        // The offset just past the marker, which is 11 bytes long: found at 5000, the repaint is
        // looked for from 5011 on. A menu painted before the viewer ran therefore cannot pass for
        // the repaint.
        const std::size_t after = done + std::strlen("VIEWER-DONE");
        const double back = time_until(
            t, [&] { return screens::main_screen_back(t, after); }, done_at);
        if (!check(back, "the repaint", t)) return false;
        f.add("viewer's end to menu repainted (ms)", back);
        t.settle(10);
    }
    // Read while the program still runs, and after the picks and the viewer, so the peak takes
    // them in.
    f.add("peak resident memory (KiB)",
          static_cast<double>(cemenu::harness::cost_of(t.pid()).peak_rss_kb));
    // The terminal goes away: how soon cemenu notices and ends.
    const auto hang_up_at = Clock::now();
    t.hang_up();
    // A result of -1 means that the program had not ended within the 5 seconds.
    if (!check(t.wait_exit(5000) != -1, "the end after a hang-up", t)) return false;
    f.add("hang-up to exit (ms)", ms_since(hang_up_at));
    return true;
}

// Under strace, once: the write() calls for each screen, and for a burst
// of keys that each only beep.
bool count_cemenu_writes(Bench& b, Figures& f, const std::string& binary, const std::string& name) {
    // The name keeps the logs of two builds apart; in one shared file their calls would be mixed
    // up.
    const std::string log = b.scratch.path() + "/" + name + ".strace";
    PtyTerminal t(base_options(bench::traced({binary}, log)));
    if (!check(t.wait_until([&] { return screens::title_shown(t); }), "the traced title", t))
        return false;
    t.settle(100);
    // The log counts from the program's start, so each later figure is a difference. With 2 writes
    // logged here and 5 after the menu, the menu took 3. The settling before each reading lets the
    // frame's last writes reach the log first.
    const int title = bench::writes_logged(log);
    t.send(" ");
    if (!check(t.wait_until([&] { return screens::main_screen_whole(t); }), "the traced menu", t))
        return false;
    t.settle(100);
    const int menu = bench::writes_logged(log);
    // The row's name in print_table and in the add() below spells out this number, so all three
    // change together.
    constexpr int kKeys = 10000;
    // Read before the keys go out: a beep that came between sending and reading would otherwise be
    // missed by the wait.
    const int bells = t.bells();
    t.send(screens::unwanted_keys(kKeys));
    // At most one beep for the keys of one read: the last comes once the
    // terminal has been quiet a while.
    if (!check(t.wait_until([&] { return t.bells() > bells; }, 60000), "the beeps", t))
        return false;
    t.settle(300);
    f.add("first screen writes", title);
    f.add("menu screen writes", menu - title);
    f.add("writes for 10,000 unwanted keys", bench::writes_logged(log) - menu);
    return true;
}

// The peer's counterpart of run_cemenu, adding figures under the same names so that they share
// rows. Here the lone Esc is timed to the program's exit, so it has to be the last step.
bool run_peer(Bench& b, Figures& f, const std::string& path) {
    const Settings& s = b.settings;
    PtyTerminal t(base_options(bench::peer_argv(path)));
    if (!check(t.wait_until([&] { return bench::peer_painted(t); }), "the menu", t)) return false;
    t.settle(100);
    add_idle(f, t, s.idle_seconds);
    for (int i = 0; i < s.tries; ++i) {
        // Down on even tries and up on odd ones, so the selection swaps between two entries and
        // never runs into the end of the menu, where a key might change nothing.
        f.add("key answer (ms)", answer_ms(t, i % 2 ? screens::kUp : screens::kDown));
        t.settle(10);
    }
    f.add("peak resident memory (KiB)",
          static_cast<double>(cemenu::harness::cost_of(t.pid()).peak_rss_kb));
    const auto esc_at = Clock::now();
    t.send(screens::kEsc);
    t.wait_exit(5000);
    f.add("lone Esc to its effect (ms)", ms_since(esc_at));
    return true;
}

// Once, under strace: the peer's writes for its first screen.
bool count_peer_writes(Bench& b, Figures& f, const std::string& path, const std::string& name) {
    // Without strace there is nothing to count, which is no failure: the table shows "-" for this
    // figure.
    if (bench::strace_path().empty()) return true;
    const std::string log = b.scratch.path() + "/" + name + ".strace";
    PtyTerminal t(base_options(bench::traced(bench::peer_argv(path), log)));
    if (!check(t.wait_until([&] { return bench::peer_painted(t); }), "the traced menu", t))
        return false;
    t.settle(100);
    f.add("first screen writes", bench::writes_logged(log));
    return true;
}

// What a key costs with almost no program behind it: raw mode hands each byte over at once,
// without waiting for a line, and cat sends it back. The tty's own echo is off, so the byte that
// returns is cat's. "ready" is printed only once stty has succeeded.
bool run_raw_echo(Figures& f, const Settings& s) {
    PtyTerminal t(base_options({"/bin/sh", "-c", "stty raw -echo && printf ready && exec cat"}));
    if (!t.wait_until([&] { return t.row_text(1).find("ready") != std::string::npos; }))
        return false;
    t.settle(50);
    // The answer is the single byte sent, so nothing is left over and no settling is needed
    // between tries.
    for (int i = 0; i < s.tries; ++i) f.add("key answer (ms)", answer_ms(t, "x"));
    return true;
}

// The columns follow `programs`, not the map's order. The map is not const because operator[] adds
// an empty entry for a name it does not hold.
void print_table(std::map<std::string, Figures>& figures,
                 const std::vector<std::string>& programs) {
    // Each name must be spelt just as it was given to Figures::add. A figure missing from this
    // list is left out of the table but still appears in the JSON.
    std::vector<std::string> rows = {
        "first screen writes",
        "menu screen writes",
        "writes for 10,000 unwanted keys",
        "idle CPU (ms)",
        "idle wake-ups",
        "key answer (ms)",
        "lone Esc to its effect (ms)",
        "viewer's end to menu repainted (ms)",
        "peak resident memory (KiB)",
        "hang-up to exit (ms)",
    };
    std::printf("| %-44s |", "figure (min / median)");
    for (const std::string& p : programs) std::printf(" %-19s |", p.c_str());
    std::printf("\n|%s|", std::string(46, '-').c_str());
    for (std::size_t i = 0; i < programs.size(); ++i)
        std::printf("%s|", std::string(21, '-').c_str());
    std::printf("\n");
    for (const std::string& n : rows) {
        bool any = false;
        for (const std::string& p : programs) any = any || figures[p].has(n);
        // A row that no program has a figure for is left out, such as the write counts where
        // strace is not installed.
        if (!any) continue;
        std::printf("| %-44s |", n.c_str());
        for (const std::string& p : programs) {
            const Figures& f = figures[p];
            char cell[64] = "-";
            if (f.has(n)) std::snprintf(cell, sizeof cell, "%.2f / %.2f", f.min(n), f.median(n));
            std::printf(" %-19s |", cell);
        }
        std::printf("\n");
    }
}

// Prints one object on one line, as in {"cemenu":{"idle CPU
// (ms)":{"min":0.000,"median":0.000,"max":0.000}}}. Names go in without escaping, so a program or
// figure name must hold no double quote or backslash.
void print_json(std::map<std::string, Figures>& figures, const std::vector<std::string>& programs) {
    std::string json = "{";
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Figures& f = figures[programs[i]];
        json += (i ? ",\"" : "\"") + programs[i] + "\":{";
        for (std::size_t k = 0; k < f.names().size(); ++k) {
            const std::string& n = f.names()[k];
            // Room for one figure: a name and three numbers. snprintf would cut off a longer entry
            // and so break the JSON, which matters if a much longer name is added.
            char entry[256];
            std::snprintf(entry, sizeof entry,
                          "%s\"%s\":{\"min\":%.3f,\"median\":%.3f,\"max\":%.3f}", k ? "," : "",
                          n.c_str(), f.min(n), f.median(n), f.max(n));
            json += entry;
        }
        json += "}";
    }
    json += "}";
    std::printf("\n%s\n", json.c_str());
}

constexpr const char* kUsage =
    "usage: cemenu_bench [--rounds N] [--sessions N] [--session-rounds N] [--runs N]\n"
    "                    [--idle SECONDS] [--tries N] [--before PROGRAM] [--only TABLES]\n"
    "       cemenu_bench --faults      the fault cases\n"
    "       cemenu_bench --documents   documents of any size and kind\n"
    "--rounds N: rounds of the paired timings (31; at least 15).\n"
    "--sessions N, --session-rounds N: sessions at once (500), and rounds of them (31).\n"
    "--runs, --idle, --tries: runs of the other figures (5), seconds idle (5), keys a run (20).\n"
    "--before PROGRAM measures an earlier build of cemenu beside this one in the other figures.\n"
    "--only TABLE[,TABLE...]: only those of bytes, frames, timings, sessions, others.\n";

// Reads the options into `s`; false, with a message, for one it does not know.
bool read_options(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            // Exits here because returning false would make main() end with status 2, as for a
            // mistake.
            std::exit(0);
        }
        // Every option past this point takes a value, so a name in last place is an error whether
        // it is known or not.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "cemenu_bench: %s needs a value\n%s", name.c_str(), kUsage);
            return false;
        }
        const char* value = argv[++i];
        if (name == "--before") {
            s.before = value;
            continue;
        }
        if (name == "--only") {
            std::string rest = value;
            // Takes one name a turn from the front. For "bytes,frames" the comma is at 5, so
            // "bytes" is read and 6 characters go; then no comma is found, and "frames" is read
            // and the rest erased. `end` needs no first value, since the body sets it before the
            // erase uses it. An empty value adds no name, which means all tables.
            for (std::size_t end; !rest.empty(); rest.erase(0, end == rest.npos ? end : end + 1)) {
                end = rest.find(',');
                const std::string table = rest.substr(0, end);
                if (std::find(std::begin(kTables), std::end(kTables), table) == std::end(kTables)) {
                    std::fprintf(stderr, "cemenu_bench: no table called %s\n%s", table.c_str(),
                                 kUsage);
                    return false;
                }
                s.only.insert(table);
            }
            continue;
        }
        // Text that is not a number reads as 0 and is then raised to the option's lowest value:
        // "--runs abc" gives 1 run, and "--rounds 5" gives 15.
        const int number = std::atoi(value);
        if (name == "--rounds") {
            // A median of fewer paired rounds says little.
            s.rounds = std::max(15, number);
        } else if (name == "--sessions") {
            s.sessions = std::max(1, number);
        } else if (name == "--session-rounds") {
            s.session_rounds = std::max(1, number);
        } else if (name == "--runs") {
            s.runs = std::max(1, number);
        } else if (name == "--idle") {
            s.idle_seconds = std::max(1, number);
        } else if (name == "--tries") {
            s.tries = std::max(1, number);
        } else {
            std::fprintf(stderr, "cemenu_bench: unknown option %s\n%s", name.c_str(), kUsage);
            return false;
        }
    }
    // Checked before anything is measured, since this build is first started in the last section,
    // after all the other tables.
    if (!s.before.empty() && access(s.before.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "cemenu_bench: cannot run %s\n", s.before.c_str());
        return false;
    }
    return true;
}

// Everything measured for one build of cemenu, under `name`.
bool measure_cemenu(Bench& b, std::map<std::string, Figures>& figures, const std::string& name,
                    const std::string& binary) {
    // All runs add to the same Figures, so the minimum and median are over every sample of every
    // run, not over one value a run.
    Figures& f = figures[name];
    for (int run = 0; run < b.settings.runs; ++run) {
        if (!run_cemenu(b, f, binary)) return false;
    }
    if (bench::strace_path().empty()) return true;
    // The name given here only tells the log files apart; the figures go to `f` either way.
    return count_cemenu_writes(b, f, binary, name == "cemenu" ? "cemenu" : "before");
}

}  // namespace

int main(int argc, char** argv) {
    // These two modes are recognised only as the first argument, and what follows them is not
    // read. The exit status is 0 when all went well, 1 when a measurement failed and 2 for bad
    // options.
    if (argc > 1 && std::strcmp(argv[1], "--faults") == 0) return bench::run_faults() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--documents") == 0) return bench::run_documents() ? 0 : 1;
    Bench b;
    Settings& s = b.settings;
    if (!read_options(argc, argv, s)) return 2;

    std::printf(
        "In a pseudo-terminal with libvterm on its far side, 80x25, LANG=C.UTF-8, TERM=%s\n"
        "unless a row says otherwise; the terminal answers a cursor-position request at once.\n\n",
        kTerm);
    std::printf(
        "Bytes a screen. cemenu and curses (an ncursesw program that draws cemenu's screens,\n"
        "cell for cell) on the same screens; dialog and whiptail on their own menu of the same\n"
        "entries. Terminals: \"draws REP\" honours REP; \"drops REP\" ignores it (what mosh,\n"
        "tmux or screen across ssh do) and answers truly where the cursor is; TERM=screen has no\n"
        "REP and no background colour erase. Fewest: the fewest bytes among the streams that\n"
        "paint the cells in reading order, each once where it is, with that terminal's own\n"
        "capabilities under the row's rules (bench/bound/fewest_bytes.h), from a cleared\n"
        "screen; the stream is replayed to prove it paints the screen. Not a bound on every\n"
        "stream: one that paints out of order or over painted cells is never tried. Glyphs in\n"
        "UTF-8, the DEC line-drawing set not used; \"w. DEC\": the same with it allowed.\n"
        "Exact: the screen shows as it should, cell for cell (ref: it is what \"should\" is).\n\n");
    // cemenu's own title bytes, which the timings need for the floor. The bytes table yields them
    // on its way; without that table they are read separately, and only when the timings are
    // wanted. Otherwise this stays empty.
    std::string title;
    if (s.shows("bytes")) {
        bench::print_load();
        if (!bench::run_bytes_table(b.bounds, title)) return 1;
    } else if (s.shows("timings") && !bench::read_cemenu_title(title)) {
        return 1;
    }

    if (s.shows("frames")) {
        std::printf(
            "\nBytes a frame, cemenu / curses, through one pass: each key's frame until the next\n"
            "key; the title from the start, its question and setting up included; the quit until\n"
            "the program has ended.\n\n");
        bench::print_load();
        if (!bench::run_frames_table()) return 1;
    }

    // The timings and the sessions both use these texts to tell when a screen is shown whole.
    bench::ScreenTexts whole;
    if (!bench::read_screen_texts(whole)) return 1;
    const std::string floor_screen = b.scratch.path() + "/title";
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is passed on. Binary mode keeps the escape sequences byte for byte.
    std::ofstream(floor_screen, std::ios::binary) << title;
    if (s.shows("timings")) {
        std::printf(
            "\nTimings in interleaved rounds on one terminal that answers at once: cemenu, "
            "then B,\nthen cemenu again, %d rounds; each round's ratio is the mean of cemenu's "
            "two runs over\nB's run; medians, and the lowest and highest ratio. Start: from "
            "posix_spawn() to the\nfirst byte, and to the title shown whole (every row as "
            "cemenu shows it). The floor does\nwhat any program must before its first screen "
            "(the locale's character set, setupterm\nwith terminfo linked as cemenu links it, "
            "the tty's raw mode) and writes cemenu's title\nbytes in one write(); it asks the "
            "terminal nothing, where cemenu's first byte is its\nquestion (its title follows "
            "without waiting for the answer). Keys: to the screen showing\nthe whole answer; "
            "Q Enter: to the program's exit.\n\n",
            s.rounds);
        bench::print_load();
        if (!bench::run_paired_timings(s.rounds, floor_screen, whole)) return 1;
    }
    if (s.shows("sessions")) {
        std::printf(
            "\n%d sessions at once, each in its own pseudo-terminal, all shown by this one "
            "process,\n"
            "%d interleaved rounds (%d of cemenu, then of curses, then of cemenu): from the first\n"
            "of one key each to the last main screen shown whole; from the first Enter (on Q) to\n"
            "the last exit; memory each while all show the main screen: PSS (its own pages and "
            "its\n"
            "share of those it has in common with the others) and RSS (all it has mapped in).\n\n",
            s.sessions, s.session_rounds, s.sessions);
        bench::print_load();
        if (!bench::run_sessions_table(s.session_rounds, s.sessions, whole)) return 1;
    }
    if (!s.shows("others")) return 0;

    std::printf(
        "\nOther figures, min / median of %d runs, %d s idle, %d key tries a run. Writes:\n"
        "write() calls, counted once under strace. Key answer: letter to the first byte of\n"
        "the echo (cemenu), cursor key (dialog, whiptail), byte echoed (raw echo).\n\n",
        s.runs, s.idle_seconds, s.tries);
    bench::print_load();
    // Sets the order of the columns. A program is added here when it is measured, so one that is
    // not installed gets no column.
    std::vector<std::string> programs = {"cemenu"};
    std::map<std::string, Figures> figures;
    if (!measure_cemenu(b, figures, "cemenu", CEMENU_BINARY)) return 1;
    if (!s.before.empty()) {
        programs.push_back("cemenu before");
        if (!measure_cemenu(b, figures, "cemenu before", s.before)) return 1;
    }
    for (const char* peer : {"dialog", "whiptail"}) {
        const std::string path = bench::find_program(peer);
        if (path.empty()) {
            std::printf("%s is not installed: no figures for it (Debian package %s)\n", peer, peer);
            continue;
        }
        programs.push_back(peer);
        for (int run = 0; run < s.runs; ++run) {
            if (!run_peer(b, figures[peer], path)) return 1;
        }
        if (!count_peer_writes(b, figures[peer], path, peer)) return 1;
    }
    // A failure here only drops the column, unlike the measurements above, which end the whole
    // run.
    if (run_raw_echo(figures["raw echo"], s)) programs.push_back("raw echo");
    if (bench::strace_path().empty())
        std::printf("strace is not installed: no write counts (Debian package strace)\n");
    print_table(figures, programs);
    print_json(figures, programs);
    return 0;
}
