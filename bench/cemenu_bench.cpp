// Runs cemenu in a pseudo-terminal (80x25, xterm-256color, C.UTF-8) and
// prints what a user feels: how fast each screen is painted and with how
// many bytes, what waiting costs, and how fast keys are answered.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cemenu_screens.h"
#include "pty_terminal.h"

namespace {

using cemenu::pty::PtyTerminal;
using Clock = std::chrono::steady_clock;
namespace screens = cemenu::pty;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct ProcessCost {
    double cpu_ms = 0;
    long voluntary_switches = 0;
    long involuntary_switches = 0;
    long peak_rss_kb = 0;
};

ProcessCost cost_of(pid_t pid) {
    ProcessCost cost;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name in parentheses; utime and stime are
    // the 14th and 15th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    if (f.size() > 13) {
        const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        cost.cpu_ms = (std::stod(f[11]) + std::stod(f[12])) * tick_ms;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) cost.voluntary_switches = std::stol(line.substr(24));
        if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) cost.involuntary_switches = std::stol(line.substr(27));
        if (line.rfind("VmHWM:", 0) == 0) cost.peak_rss_kb = std::stol(line.substr(6));
    }
    return cost;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

cemenu::pty::Options options() {
    cemenu::pty::Options o;
    o.argv = {CEMENU_BINARY};
    o.folder = CEMENU_COURSE;
    o.env["PATH"] = std::string(CEMENU_BENCH_STANDINS) + ":/usr/bin:/bin";
    return o;
}

// Pumps until `done`, returning the milliseconds it took (or -1).
double time_until(PtyTerminal& t, const std::function<bool()>& done, Clock::time_point start) {
    if (!t.wait_until(done, 5000)) return -1;
    return ms_since(start);
}

bool fail(const char* what, const PtyTerminal& t) {
    std::fprintf(stderr, "cemenu_bench: %s did not happen; the screen was:\n%s\n", what,
                 t.screen_text().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int tries = argc > 1 ? std::max(15, std::atoi(argv[1])) : 20;
    const int idle_seconds = 5;

    const auto start = Clock::now();
    PtyTerminal t(options());
    const double title_ms = time_until(t, [&] { return screens::title_shown(t); }, start);
    if (title_ms < 0) return fail("the title", t), 1;
    t.settle(100);
    const std::size_t title_bytes = t.output_size();

    // Waiting at the title.
    const ProcessCost title_before = cost_of(t.pid());
    t.pump(idle_seconds * 1000);
    const ProcessCost title_after = cost_of(t.pid());

    const std::size_t before_main = t.output_size();
    const auto key_at = Clock::now();
    t.send(" ");
    const double main_ms = time_until(t, [&] { return screens::main_screen_whole(t); }, key_at);
    if (main_ms < 0) return fail("the main screen", t), 1;
    t.settle(100);
    const std::size_t main_bytes = t.output_size() - before_main;

    // Waiting at the menu.
    const ProcessCost menu_before = cost_of(t.pid());
    t.pump(idle_seconds * 1000);
    const ProcessCost menu_after = cost_of(t.pid());

    std::vector<double> echo_ms, esc_ms;
    for (int i = 0; i < tries; ++i) {
        const std::string letter(1, "ABCDEFGHIJ"[i % 10]);
        auto at = Clock::now();
        t.send(std::string(1, static_cast<char>(letter[0] + 32)));
        const double echo = time_until(t, [&] { return screens::confirming(t, letter); }, at);
        if (echo < 0) return fail("the echo", t), 1;
        echo_ms.push_back(echo);
        t.settle(20);
        at = Clock::now();
        t.send(screens::kEsc);
        const double esc = time_until(t, [&] { return screens::menu_waiting(t); }, at);
        if (esc < 0) return fail("the redo", t), 1;
        esc_ms.push_back(esc);
        t.settle(20);
    }

    std::vector<double> back_ms;
    for (int i = 0; i < std::min(tries, 15); ++i) {
        t.send("a");
        if (!t.wait_until([&] { return screens::confirming(t, "A"); })) return fail("the pick", t), 1;
        t.send(screens::kEnter);
        if (!t.wait_until([&] { return t.screen_text().find("VIEWER-DONE") != std::string::npos; })) {
            return fail("the viewer", t), 1;
        }
        const auto viewer_done = Clock::now();
        const double back = time_until(t, [&] { return screens::main_screen_whole(t); }, viewer_done);
        if (back < 0) return fail("the repaint", t), 1;
        back_ms.push_back(back);
        t.settle(20);
    }
    const ProcessCost end_cost = cost_of(t.pid());

    t.send("q\r");
    t.wait_exit(3000);

    std::printf("cemenu in a pseudo-terminal, 80x25, TERM=xterm-256color, LANG=C.UTF-8\n\n");
    std::printf("%-52s %10s\n", "figure", "value");
    std::printf("%-52s %10.2f\n", "start to title painted (ms)", title_ms);
    std::printf("%-52s %10zu\n", "title paint (bytes, terminal set-up included)", title_bytes);
    std::printf("%-52s %10.1f\n", "CPU while waiting at the title, 5 s (ms)",
                title_after.cpu_ms - title_before.cpu_ms);
    std::printf("%-52s %10ld\n", "wake-ups while waiting at the title, 5 s",
                title_after.voluntary_switches - title_before.voluntary_switches);
    std::printf("%-52s %10.2f\n", "key to main screen painted (ms)", main_ms);
    std::printf("%-52s %10zu\n", "main screen paint (bytes)", main_bytes);
    std::printf("%-52s %10.1f\n", "CPU while waiting at the menu, 5 s (ms)",
                menu_after.cpu_ms - menu_before.cpu_ms);
    std::printf("%-52s %10ld\n", "wake-ups while waiting at the menu, 5 s",
                menu_after.voluntary_switches - menu_before.voluntary_switches);
    std::printf("%-52s %10.2f\n", "letter to echo, median (ms)", median(echo_ms));
    std::printf("%-52s %10.2f\n", "letter to echo, max (ms)", maximum(echo_ms));
    std::printf("%-52s %10.2f\n", "lone Esc to message erased, median (ms)", median(esc_ms));
    std::printf("%-52s %10.2f\n", "lone Esc to message erased, max (ms)", maximum(esc_ms));
    std::printf("%-52s %10.2f\n", "viewer's end to main screen repainted, median (ms)", median(back_ms));
    std::printf("%-52s %10.2f\n", "viewer's end to main screen repainted, max (ms)", maximum(back_ms));
    std::printf("%-52s %10ld\n", "peak resident memory (KiB)", end_cost.peak_rss_kb);
    std::printf("(%d tries of each key, %zu viewer runs)\n", tries, back_ms.size());
    return 0;
}
