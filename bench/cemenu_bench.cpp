// Runs cemenu, and beside it dialog and whiptail with the same eleven
// entries, in the same pseudo-terminal set-up (80x25, xterm-256color,
// C.UTF-8), and prints the figures a user feels: how fast and with how
// many bytes each screen is painted, what waiting costs, how fast keys are
// answered. Each figure is the minimum and median over several runs.
//
// usage: cemenu_bench [--runs N] [--idle SECONDS] [--tries N]
//        cemenu_bench --faults    (the fault cases instead)
//        cemenu_bench --documents (documents of any size and kind instead)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/cemenu_screens.h"
#include "documents_bench.h"
#include "faults.h"
#include "lower_bound.h"
#include "measure.h"
#include "harness/pty_terminal.h"

namespace {

using bench::Clock;
using bench::Figures;
using bench::ms_since;
using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

struct Settings {
    int runs = 5;
    int idle_seconds = 5;
    int tries = 20;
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

cemenu::pty::Options base_options(std::vector<std::string> argv) {
    cemenu::pty::Options o;
    o.argv = std::move(argv);
    o.folder = CEMENU_COURSE;
    o.env["PATH"] = std::string(CEMENU_BENCH_STANDINS) + ":/usr/bin:/bin";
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
    const auto before = bench::cost_of(t.pid());
    t.pump(seconds * 1000);
    const auto after = bench::cost_of(t.pid());
    f.add("idle CPU (ms)", after.cpu_ms - before.cpu_ms);
    f.add("idle wake-ups",
          static_cast<double>(after.voluntary_switches - before.voluntary_switches));
}

bool check(double ms, const char* what, const PtyTerminal& t) {
    if (ms >= 0) return true;
    std::fprintf(stderr, "cemenu_bench: %s did not happen; the screen was:\n%s\n", what,
                 t.screen_text().c_str());
    return false;
}

bool run_cemenu(Figures& f, const Settings& s) {
    const auto start = Clock::now();
    PtyTerminal t(base_options({CEMENU_BINARY}));
    const double title_ms = time_until(
        t, [&] { return screens::title_shown(t); }, start);
    if (!check(title_ms, "the title", t)) return false;
    t.settle(100);
    f.add("start to first screen (ms)", title_ms);
    f.add("first screen bytes", static_cast<double>(t.output_size()));
    f.add("first screen fewest bytes", static_cast<double>(bench::fewest_bytes(t)));

    const std::size_t before_main = t.output_size();
    const auto key_at = Clock::now();
    t.send(" ");
    const double main_ms = time_until(
        t, [&] { return screens::main_screen_whole(t); }, key_at);
    if (!check(main_ms, "the main screen", t)) return false;
    t.settle(100);
    f.add("key to menu screen (ms)", main_ms);
    f.add("menu screen bytes", static_cast<double>(t.output_size() - before_main));
    f.add("menu screen fewest bytes", static_cast<double>(bench::fewest_bytes(t)));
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
        if (!t.wait_until([&] { return screens::confirming(t, "A"); }))
            return check(-1, "the pick", t);
        t.send(screens::kEnter);
        if (!t.wait_until(
                [&] { return t.screen_text().find("VIEWER-DONE") != std::string::npos; })) {
            return check(-1, "the viewer", t);
        }
        const auto done_at = Clock::now();
        const double back = time_until(
            t, [&] { return screens::main_screen_whole(t); }, done_at);
        if (!check(back, "the repaint", t)) return false;
        f.add("viewer's end to menu repainted (ms)", back);
        t.settle(10);
    }
    f.add("peak resident memory (KiB)", static_cast<double>(bench::cost_of(t.pid()).peak_rss_kb));
    // The terminal goes away: how soon cemenu notices and ends.
    const auto hang_up_at = Clock::now();
    t.hang_up();
    if (t.wait_exit(5000) == -1) return check(-1, "the end after a hang-up", t);
    f.add("hang-up to exit (ms)", ms_since(hang_up_at));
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

bool run_peer(Figures& f, const std::string& path, const Settings& s) {
    const auto start = Clock::now();
    PtyTerminal t(base_options(peer_argv(path)));
    auto painted = [&] { return t.screen_text().find("Quit to DOS") != std::string::npos; };
    const double menu_ms = time_until(t, painted, start);
    if (!check(menu_ms, "the menu", t)) return false;
    t.settle(100);
    f.add("start to first screen (ms)", menu_ms);
    f.add("first screen bytes", static_cast<double>(t.output_size()));
    f.add("first screen fewest bytes", static_cast<double>(bench::fewest_bytes(t)));
    add_idle(f, t, s.idle_seconds);
    for (int i = 0; i < s.tries; ++i) {
        f.add("key answer (ms)", answer_ms(t, i % 2 ? screens::kUp : screens::kDown));
        t.settle(10);
    }
    f.add("peak resident memory (KiB)", static_cast<double>(bench::cost_of(t.pid()).peak_rss_kb));
    const auto esc_at = Clock::now();
    t.send(screens::kEsc);
    t.wait_exit(5000);
    f.add("lone Esc to its effect (ms)", ms_since(esc_at));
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

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--faults") == 0) return bench::run_faults() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--documents") == 0) return bench::run_documents() ? 0 : 1;
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) s.runs = std::max(1, value);
        if (std::strcmp(argv[i], "--idle") == 0) s.idle_seconds = std::max(1, value);
        if (std::strcmp(argv[i], "--tries") == 0) s.tries = std::max(1, value);
    }

    std::vector<std::string> programs = {"cemenu"};
    std::map<std::string, Figures> figures;
    for (int run = 0; run < s.runs; ++run) {
        if (!run_cemenu(figures["cemenu"], s)) return 1;
    }
    for (const char* peer : {"dialog", "whiptail"}) {
        const std::string path = find_program(peer);
        if (path.empty()) {
            std::printf("%s is not installed: no figures for it (Debian package %s)\n", peer, peer);
            continue;
        }
        programs.push_back(peer);
        for (int run = 0; run < s.runs; ++run) {
            if (!run_peer(figures[peer], path, s)) return 1;
        }
    }
    if (run_raw_echo(figures["raw echo"], s)) programs.push_back("raw echo");

    // Bytes as a ratio to the fewest that could paint the same screen.
    for (const std::string& p : programs) {
        Figures& f = figures[p];
        for (const char* screen : {"first screen", "menu screen"}) {
            const std::string bytes = std::string(screen) + " bytes";
            if (!f.has(bytes)) continue;
            f.add(std::string(screen) + " bytes / fewest",
                  f.median(bytes) / f.median(std::string(screen) + " fewest bytes"));
        }
    }

    std::printf(
        "In a pseudo-terminal, 80x25, TERM=xterm-256color, LANG=C.UTF-8; %d runs, %d s idle, "
        "%d key tries a run.\n",
        s.runs, s.idle_seconds, s.tries);
    std::printf(
        "cemenu's first screen is its title, its menu screen the main screen; the peers'\n"
        "first screen is their menu. Key answer: letter to echo (cemenu), cursor key\n"
        "(peers), byte echoed (raw echo); time to the first byte of the answer.\n\n");
    std::vector<std::string> names;
    for (const std::string& p : programs) {
        for (const std::string& n : figures[p].names()) {
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
        }
    }
    std::printf("| %-38s |", "figure (min / median)");
    for (const std::string& p : programs) std::printf(" %-19s |", p.c_str());
    std::printf("\n|%s|", std::string(40, '-').c_str());
    for (std::size_t i = 0; i < programs.size(); ++i)
        std::printf("%s|", std::string(21, '-').c_str());
    std::printf("\n");
    for (const std::string& n : names) {
        std::printf("| %-38s |", n.c_str());
        for (const std::string& p : programs) {
            const Figures& f = figures[p];
            if (!f.has(n)) {
                std::printf(" %-19s |", "-");
                continue;
            }
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.2f / %.2f", f.min(n), f.median(n));
            std::printf(" %-19s |", cell);
        }
        std::printf("\n");
    }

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
    return 0;
}
