// Runs cemenu, and beside it dialog and whiptail with the same eleven
// entries, in the same pseudo-terminal set-up (80x25, xterm-256color,
// C.UTF-8), and prints the figures a user feels: how fast and with how
// many bytes and writes each screen is painted, against the exact fewest
// bytes for it and against a floor program; what waiting costs; how fast
// keys are answered. Each figure is the minimum and median over the runs.
//
// usage: cemenu_bench [--runs N] [--idle SECONDS] [--tries N] [--before PROGRAM]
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
#include <string>
#include <vector>

#include "documents_bench.h"
#include "faults.h"
#include "harness/cemenu_screens.h"
#include "harness/process_state.h"
#include "harness/pty_terminal.h"
#include "harness/scratch_folder.h"
#include "harness/storms.h"
#include "measure.h"
#include "screen_bounds.h"
#include "writes.h"

namespace {

using bench::Clock;
using bench::Figures;
using bench::ms_since;
using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

constexpr const char* kTerm = "xterm-256color";
// A terminal without rep, bce or ech: every cell printed or moved over.
constexpr const char* kPlainTerm = "screen";

struct Settings {
    int runs = 5;
    int idle_seconds = 5;
    int tries = 20;
    std::string before;  // an earlier build of cemenu, measured beside this one
};

// What the runs share: the bounds worked out so far, a folder for logs,
// and the bytes cemenu sent for its title (the floor sends them too).
struct Bench {
    Settings settings;
    bench::ScreenBounds bounds;
    cemenu::harness::ScratchFolder scratch{"cemenu-bench"};
    std::string title_bytes;
};

const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"A", "Tax Course Instructions"},
    {"B", "New Tax Laws - Federal"},
    {"C", "New Tax Laws - State"},
    {"D", "Schedule A - Itemized Deductions"},
    {"E", "Schedule B - Interest & Dividends"},
    {"F", "Schedule C - Business Income"},
    {"G", "Schedule D - Capital Gains & Losses"},
    {"H", "Schedule 4562 - Depreciation"},
    {"I", "View Tests"},
    {"J", "Print Tests"},
    {"Q", "Quit to DOS"},
};

cemenu::pty::Options base_options(std::vector<std::string> argv, const char* term = kTerm) {
    cemenu::pty::Options o;
    o.argv = std::move(argv);
    o.folder = CEMENU_COURSE;
    o.env["PATH"] = std::string(CEMENU_BENCH_STANDINS) + ":/usr/bin:/bin";
    o.env["TERM"] = term;
    return o;
}

// Milliseconds from `start` until `done` holds; -1 if it never does.
double time_until(PtyTerminal& t, const std::function<bool()>& done, Clock::time_point start,
                  int limit_ms = 5000) {
    if (!t.wait_until(done, limit_ms)) return -1;
    return ms_since(start);
}

// Sends `key` and returns the milliseconds until the first byte of the
// program's answer.
double answer_ms(PtyTerminal& t, const std::string& key) {
    const std::size_t before = t.output_size();
    const auto start = Clock::now();
    t.send(key);
    return time_until(
        t, [&] { return t.output_size() > before; }, start, 3000);
}

void add_idle(Figures& f, PtyTerminal& t, int seconds) {
    const auto before = cemenu::harness::cost_of(t.pid());
    t.pump(seconds * 1000);
    const auto after = cemenu::harness::cost_of(t.pid());
    f.add("idle CPU (ms)", after.cpu_ms - before.cpu_ms);
    f.add("idle wake-ups",
          static_cast<double>(after.voluntary_switches - before.voluntary_switches));
}

bool check(bool ok, const char* what, const PtyTerminal& t) {
    if (ok) return true;
    std::fprintf(stderr, "cemenu_bench: %s did not happen; the screen was:\n%s\n", what,
                 t.screen_text().c_str());
    return false;
}

bool check(double ms, const char* what, const PtyTerminal& t) {
    return check(ms >= 0, what, t);
}

std::string sized(const char* screen, const char* what) {
    return std::string(screen) + " " + what;
}

// The title's bytes and bound, then the main screen's; `f` gets them as
// "first screen ..." and "menu screen ...", with `suffix` after.
bool paint_figures(Bench& b, Figures& f, PtyTerminal& t, const char* term,
                   const std::string& suffix, Clock::time_point start, double* title_ms,
                   double* main_ms) {
    const double shown = time_until(
        t, [&] { return screens::title_shown(t); }, start);
    if (!check(shown, "the title", t)) return false;
    t.settle(100);
    if (title_ms != nullptr) *title_ms = shown;
    f.add("first screen bytes" + suffix, static_cast<double>(t.output_size()));
    f.add("first screen fewest bytes" + suffix, static_cast<double>(b.bounds.of(t, term)));
    if (b.title_bytes.empty() && suffix.empty()) b.title_bytes = t.output();

    const std::size_t before = t.output_size();
    const auto key_at = Clock::now();
    t.send(" ");
    const double menu = time_until(
        t, [&] { return screens::main_screen_whole(t); }, key_at);
    if (!check(menu, "the main screen", t)) return false;
    t.settle(100);
    if (main_ms != nullptr) *main_ms = menu;
    f.add("menu screen bytes" + suffix, static_cast<double>(t.output_size() - before));
    f.add("menu screen fewest bytes" + suffix, static_cast<double>(b.bounds.of(t, term)));
    return true;
}

bool run_cemenu(Bench& b, Figures& f, const std::string& binary) {
    const Settings& s = b.settings;
    const auto start = Clock::now();
    PtyTerminal t(base_options({binary}));
    double title_ms = 0, main_ms = 0;
    if (!paint_figures(b, f, t, kTerm, "", start, &title_ms, &main_ms)) return false;
    f.add("start to first screen (ms)", title_ms);
    f.add("key to menu screen (ms)", main_ms);
    add_idle(f, t, s.idle_seconds);

    for (int i = 0; i < s.tries; ++i) {
        const std::string letter(1, "ABCDEFGHIJ"[i % 10]);
        f.add("key answer (ms)", answer_ms(t, std::string(1, static_cast<char>(letter[0] + 32))));
        if (!check(time_until(
                       t, [&] { return screens::confirming(t, letter); }, Clock::now()),
                   "the echo", t)) {
            return false;
        }
        t.settle(10);
        const auto esc_at = Clock::now();
        t.send(screens::kEsc);
        const double esc = time_until(
            t, [&] { return screens::menu_waiting(t); }, esc_at);
        if (!check(esc, "the redo", t)) return false;
        f.add("lone Esc to its effect (ms)", esc);
        t.settle(10);
    }

    for (int i = 0; i < 5; ++i) {
        t.send("a");
        if (!check(t.wait_until([&] { return screens::confirming(t, "A"); }), "the pick", t))
            return false;
        // Only what was written after Enter counts: the screen may still show
        // the last run's viewer, or already the menu painted over it.
        const std::size_t enter_at = t.output_size();
        t.send(screens::kEnter);
        std::size_t done = std::string::npos;
        if (!check(t.wait_until([&] {
                done = t.output().find("VIEWER-DONE", enter_at);
                return done != std::string::npos;
            }),
                   "the viewer", t)) {
            return false;
        }
        const auto done_at = Clock::now();
        const std::size_t after = done + std::strlen("VIEWER-DONE");
        const double back = time_until(
            t, [&] { return screens::main_screen_back(t, after); }, done_at);
        if (!check(back, "the repaint", t)) return false;
        f.add("viewer's end to menu repainted (ms)", back);
        t.settle(10);
    }
    f.add("peak resident memory (KiB)",
          static_cast<double>(cemenu::harness::cost_of(t.pid()).peak_rss_kb));
    // The terminal goes away: how soon cemenu notices and ends.
    const auto hang_up_at = Clock::now();
    t.hang_up();
    if (!check(t.wait_exit(5000) != -1, "the end after a hang-up", t)) return false;
    f.add("hang-up to exit (ms)", ms_since(hang_up_at));
    return true;
}

// Under strace, once: the write() calls for each screen, and for a burst
// of keys that each only beep.
bool count_cemenu_writes(Bench& b, Figures& f, const std::string& binary, const std::string& name) {
    const std::string log = b.scratch.path() + "/" + name + ".strace";
    PtyTerminal t(base_options(bench::traced({binary}, log)));
    if (!check(t.wait_until([&] { return screens::title_shown(t); }), "the traced title", t))
        return false;
    t.settle(100);
    const int title = bench::writes_logged(log);
    t.send(" ");
    if (!check(t.wait_until([&] { return screens::main_screen_whole(t); }), "the traced menu", t))
        return false;
    t.settle(100);
    const int menu = bench::writes_logged(log);
    constexpr int kKeys = 10000;
    t.send(screens::unwanted_keys(kKeys));
    if (!check(t.wait_until([&] { return t.bells() >= kKeys; }, 60000), "the beeps", t))
        return false;
    t.settle(200);
    f.add("first screen writes", title);
    f.add("menu screen writes", menu - title);
    f.add("writes for 10,000 unwanted keys", bench::writes_logged(log) - menu);
    return true;
}

bool run_floor(Bench& b, Figures& f) {
    const std::string file = b.scratch.path() + "/title";
    std::ofstream(file, std::ios::binary) << b.title_bytes;
    const auto start = Clock::now();
    PtyTerminal t(base_options({CEMENU_FLOOR, file}));
    const double shown = time_until(
        t, [&] { return screens::title_shown(t); }, start);
    if (!check(shown, "the floor's title", t)) return false;
    t.settle(50);
    f.add("start to first screen (ms)", shown);
    f.add("first screen bytes", static_cast<double>(t.output_size()));
    return true;
}

std::vector<std::string> peer_argv(const std::string& program) {
    std::vector<std::string> argv = {program, "--menu", "Menu", "19", "48", "11"};
    for (const auto& [tag, item] : kEntries) {
        argv.push_back(tag);
        argv.push_back(item);
    }
    return argv;
}

bool peer_painted(const PtyTerminal& t) {
    return t.screen_text().find("Quit to DOS") != std::string::npos;
}

bool run_peer(Bench& b, Figures& f, const std::string& path) {
    const Settings& s = b.settings;
    const auto start = Clock::now();
    PtyTerminal t(base_options(peer_argv(path)));
    const double menu_ms = time_until(
        t, [&] { return peer_painted(t); }, start);
    if (!check(menu_ms, "the menu", t)) return false;
    t.settle(100);
    f.add("start to first screen (ms)", menu_ms);
    f.add("first screen bytes", static_cast<double>(t.output_size()));
    f.add("first screen fewest bytes", static_cast<double>(b.bounds.of(t, kTerm)));
    add_idle(f, t, s.idle_seconds);
    for (int i = 0; i < s.tries; ++i) {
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

// Once: the peer's first screen on the plain terminal, and its writes.
bool peer_once(Bench& b, Figures& f, const std::string& path, const std::string& name) {
    {
        PtyTerminal t(base_options(peer_argv(path), kPlainTerm));
        if (!check(t.wait_until([&] { return peer_painted(t); }), "the plain menu", t))
            return false;
        t.settle(100);
        f.add(std::string("first screen bytes, TERM=") + kPlainTerm,
              static_cast<double>(t.output_size()));
        f.add(std::string("first screen fewest bytes, TERM=") + kPlainTerm,
              static_cast<double>(b.bounds.of(t, kPlainTerm)));
    }
    if (bench::strace_path().empty()) return true;
    const std::string log = b.scratch.path() + "/" + name + ".strace";
    PtyTerminal t(base_options(bench::traced(peer_argv(path), log)));
    if (!check(t.wait_until([&] { return peer_painted(t); }), "the traced menu", t)) return false;
    t.settle(100);
    f.add("first screen writes", bench::writes_logged(log));
    return true;
}

bool run_raw_echo(Figures& f, const Settings& s) {
    PtyTerminal t(base_options({"/bin/sh", "-c", "stty raw -echo && printf ready && exec cat"}));
    if (!t.wait_until([&] { return t.row_text(1).find("ready") != std::string::npos; }))
        return false;
    t.settle(50);
    for (int i = 0; i < s.tries; ++i) f.add("key answer (ms)", answer_ms(t, "x"));
    return true;
}

std::string find_program(const char* name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Ratios of medians: bytes to the fewest, start-up to the floor's.
void add_ratios(std::map<std::string, Figures>& figures, const std::vector<std::string>& programs) {
    const std::string plain = std::string(", TERM=") + kPlainTerm;
    for (const std::string& p : programs) {
        Figures& f = figures[p];
        for (const char* screen : {"first screen", "menu screen"}) {
            for (const std::string& suffix : {std::string(), plain}) {
                const std::string bytes = sized(screen, "bytes") + suffix;
                const std::string fewest = sized(screen, "fewest bytes") + suffix;
                if (f.has(bytes) && f.has(fewest))
                    f.add(sized(screen, "bytes / fewest") + suffix,
                          f.median(bytes) / f.median(fewest));
            }
        }
        const Figures& floor = figures["floor"];
        const char* start = "start to first screen (ms)";
        if (p != "floor" && f.has(start) && floor.has(start))
            f.add("start to first screen / floor", f.median(start) / floor.median(start));
    }
}

void print_table(std::map<std::string, Figures>& figures,
                 const std::vector<std::string>& programs) {
    const std::string plain = std::string(", TERM=") + kPlainTerm;
    std::vector<std::string> rows = {
        "start to first screen (ms)",
        "start to first screen / floor",
        "first screen bytes",
        "first screen fewest bytes",
        "first screen bytes / fewest",
        "first screen writes",
        "key to menu screen (ms)",
        "menu screen bytes",
        "menu screen fewest bytes",
        "menu screen bytes / fewest",
        "menu screen writes",
        "first screen bytes" + plain,
        "first screen fewest bytes" + plain,
        "first screen bytes / fewest" + plain,
        "menu screen bytes" + plain,
        "menu screen fewest bytes" + plain,
        "menu screen bytes / fewest" + plain,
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

void print_json(std::map<std::string, Figures>& figures, const std::vector<std::string>& programs) {
    std::string json = "{";
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Figures& f = figures[programs[i]];
        json += (i ? ",\"" : "\"") + programs[i] + "\":{";
        for (std::size_t k = 0; k < f.names().size(); ++k) {
            const std::string& n = f.names()[k];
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
    "usage: cemenu_bench [--runs N] [--idle SECONDS] [--tries N] [--before PROGRAM]\n"
    "       cemenu_bench --faults      the fault cases\n"
    "       cemenu_bench --documents   documents of any size and kind\n"
    "--before PROGRAM measures an earlier build of cemenu beside this one.\n";

// Reads the options into `s`; false, with a message, for one it does not know.
bool read_options(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "cemenu_bench: %s needs a value\n%s", name.c_str(), kUsage);
            return false;
        }
        const char* value = argv[++i];
        if (name == "--before") {
            s.before = value;
            continue;
        }
        const int number = std::atoi(value);
        if (name == "--runs") {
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
    if (!s.before.empty() && access(s.before.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "cemenu_bench: cannot run %s\n", s.before.c_str());
        return false;
    }
    return true;
}

// Everything measured for one build of cemenu, under `name`.
bool measure_cemenu(Bench& b, std::map<std::string, Figures>& figures, const std::string& name,
                    const std::string& binary) {
    Figures& f = figures[name];
    for (int run = 0; run < b.settings.runs; ++run) {
        if (!run_cemenu(b, f, binary)) return false;
    }
    {
        PtyTerminal t(base_options({binary}, kPlainTerm));
        if (!paint_figures(b, f, t, kPlainTerm, std::string(", TERM=") + kPlainTerm, Clock::now(),
                           nullptr, nullptr))
            return false;
    }
    if (bench::strace_path().empty()) return true;
    return count_cemenu_writes(b, f, binary, name == "cemenu" ? "cemenu" : "before");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--faults") == 0) return bench::run_faults() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--documents") == 0) return bench::run_documents() ? 0 : 1;
    Bench b;
    Settings& s = b.settings;
    if (!read_options(argc, argv, s)) return 2;

    std::vector<std::string> programs = {"cemenu"};
    std::map<std::string, Figures> figures;
    // This build first: the floor writes its title bytes.
    if (!measure_cemenu(b, figures, "cemenu", CEMENU_BINARY)) return 1;
    if (!s.before.empty()) {
        programs.push_back("cemenu before");
        if (!measure_cemenu(b, figures, "cemenu before", s.before)) return 1;
    }
    if (bench::strace_path().empty())
        std::printf("strace is not installed: no write counts (Debian package strace)\n");
    programs.push_back("floor");
    for (int run = 0; run < s.runs; ++run) {
        if (!run_floor(b, figures["floor"])) return 1;
    }
    for (const char* peer : {"dialog", "whiptail"}) {
        const std::string path = find_program(peer);
        if (path.empty()) {
            std::printf("%s is not installed: no figures for it (Debian package %s)\n", peer, peer);
            continue;
        }
        programs.push_back(peer);
        for (int run = 0; run < s.runs; ++run) {
            if (!run_peer(b, figures[peer], path)) return 1;
        }
        if (!peer_once(b, figures[peer], path, peer)) return 1;
    }
    if (run_raw_echo(figures["raw echo"], s)) programs.push_back("raw echo");
    add_ratios(figures, programs);

    std::printf(
        "In a pseudo-terminal, 80x25, TERM=%s, LANG=C.UTF-8; %d runs, %d s idle, %d key tries a "
        "run.\n",
        kTerm, s.runs, s.idle_seconds, s.tries);
    std::printf(
        "cemenu's first screen is its title, its menu screen the main screen; the peers'\n"
        "first screen is their menu. Fewest bytes: the exact least a stream of the terminal's\n"
        "own capabilities can paint the shown screen with, from a cleared screen (proven by\n"
        "replaying it). The floor writes cemenu's title bytes in one write() after setlocale\n"
        "and setupterm. TERM=%s: a terminal without rep, bce or ech. Writes: write() calls,\n"
        "counted once under strace. Key answer: letter to echo (cemenu), cursor key (peers),\n"
        "byte echoed (raw echo); time to the first byte of the answer.\n\n",
        kPlainTerm);
    print_table(figures, programs);
    print_json(figures, programs);
    return 0;
}
