/*
 * Drives many terminals from one process and measures them as a group: a time runs from the first
 * key sent until the last session has got there. The function that sessions() returns is one run,
 * which interleaved() repeats for cemenu and for the curses program. It goes from the titles to
 * the main screens, reads memory while all are alive, then confirms Q and waits for the exits.
 * Between these steps settle_all drains late output, so that it does not weigh on the next time.
 */
#include "sessions.h"

#include <poll.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "harness/cemenu_screens.h"
#include "rounds.h"

namespace bench {
namespace {

using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;
using Sessions = std::vector<std::unique_ptr<PtyTerminal>>;

// These names are both the keys of a run's figures and the labels of the table's rows, which look
// the figures up by them.
constexpr const char* kMainScreens = "every main screen after a key";
constexpr const char* kQuits = "every exit after Q Enter";
constexpr const char* kPss = "memory each, PSS (KiB)";
constexpr const char* kRss = "memory each, RSS (KiB)";

// Pumps the terminals that have output until `done` holds for every one,
// or `limit_ms` pass; a terminal is asked again only after it had output.
bool wait_all(Sessions& sessions, const std::function<bool(PtyTerminal&)>& done,
              int limit_ms = 30000) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    std::vector<PtyTerminal*> waiting;
    for (auto& t : sessions) {
        if (!done(*t)) waiting.push_back(t.get());
    }
    std::vector<pollfd> fds;
    while (!waiting.empty()) {
        if (Clock::now() >= end) {
            std::fprintf(stderr,
                         "cemenu_bench: %zu of %zu sessions did not get there; one shows:\n%s\n",
                         waiting.size(), sessions.size(), waiting.front()->screen_text().c_str());
            return false;
        }
        // Rebuilt on each pass, so that fds[i] belongs to waiting[i] after sessions have dropped
        // out.
        fds.clear();
        for (PtyTerminal* t : waiting) fds.push_back({t->fd(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 5) <= 0) {
            // Answers held for later, and programs that ended in silence.
            for (PtyTerminal* t : waiting) t->pump(0);
        }
        std::vector<PtyTerminal*> still;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            PtyTerminal* t = waiting[i];
            if (fds[i].revents != 0) t->pump(0);
            // Asked of terminals without output too: an exit may come without any.
            if (!done(*t)) still.push_back(t);
        }
        waiting.swap(still);
    }
    return true;
}

// Until no terminal has written anything for `quiet_ms`.
void settle_all(Sessions& sessions, int quiet_ms = 50) {
    std::vector<pollfd> fds;
    std::vector<PtyTerminal*> open;
    for (auto& t : sessions) {
        // A terminal whose program has ended reports a hang-up at each poll, so it would never
        // count as quiet.
        if (t->fd() >= 0 && !t->exited()) {
            fds.push_back({t->fd(), POLLIN, 0});
            open.push_back(t.get());
        }
    }
    const auto end = Clock::now() + std::chrono::seconds(5);
    // Each output starts the quiet time again; the five seconds bound it for programs that keep
    // writing.
    while (Clock::now() < end && poll(fds.data(), fds.size(), quiet_ms) > 0) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents != 0) open[i]->pump(0);
        }
    }
}

// The program's share of memory: its own pages, and a share of those it
// has in common with the others (libraries, the program itself); and
// what it holds in all.
double proc_kib(pid_t pid, const char* field) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    // The colon keeps "Pss" from matching longer names such as "Pss_Anon".
    const std::string prefix = std::string(field) + ":";
    while (std::getline(rollup, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            std::istringstream in(line.substr(prefix.size()));
            double kib = 0;
            in >> kib;
            return kib;
        }
    }
    return -1;
}

// The returned function keeps a reference to `whole`, which must outlive it; the program and the
// count are copied.
Timed sessions(const std::string& program, int count, const ScreenTexts& whole) {
    return [program, count, &whole](std::map<std::string, double>& out) {
        // Owned by the run: on every return the terminals' destructors kill and reap what still
        // runs, so no session lasts into the next run.
        Sessions all;
        all.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            all.push_back(std::make_unique<PtyTerminal>(base_options({program})));
        if (!wait_all(all, [](PtyTerminal& t) { return screens::title_shown(t); })) return false;
        settle_all(all);
        const auto key_at = Clock::now();
        for (auto& t : all) t->send(" ");
        if (!wait_all(all, [&](PtyTerminal& t) { return whole.main_whole(t); })) return false;
        out[kMainScreens] = ms_since(key_at);
        settle_all(all);
        // PSS divides a shared page among the processes that map it, while RSS counts it in full
        // for each, so the RSS mean is the higher one when pages are shared.
        double pss = 0, rss = 0;
        for (auto& t : all) {
            pss += proc_kib(t->pid(), "Pss");
            rss += proc_kib(t->pid(), "Rss");
        }
        out[kPss] = pss / count;
        out[kRss] = rss / count;
        for (auto& t : all) t->send("q");
        if (!wait_all(all, [](PtyTerminal& t) { return screens::confirming(t, "Q"); }))
            return false;
        settle_all(all);
        const auto enter_at = Clock::now();
        for (auto& t : all) t->send(screens::kEnter);
        // wait_exit(0) asks once without waiting and gives -1 while the program runs; otherwise it
        // reaps it.
        if (!wait_all(all, [](PtyTerminal& t) { return t.exited() || t.wait_exit(0) != -1; }))
            return false;
        out[kQuits] = ms_since(enter_at);
        return true;
    };
}

}  // namespace

bool run_sessions_table(int rounds, int count, const ScreenTexts& whole) {
    Paired result;
    if (!interleaved(rounds, sessions(CEMENU_BINARY, count, whole),
                     sessions(CEMENU_CURSES, count, whole), result))
        return false;
    // Each run of dashes is its column's width and the two spaces around it: 31 + 2 = 33 for the
    // first.
    std::printf("| %-31s | %9s | %9s | %7s | %-14s | %-7s |\n|%s|%s|%s|%s|%s|%s|\n",
                ("figure, " + std::to_string(count) + " at once").c_str(), "cemenu", "curses",
                "ratio", "lowest-highest", "target", std::string(33, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                std::string(9, '-').c_str(), std::string(16, '-').c_str(),
                std::string(9, '-').c_str());
    // Targets are printed, not compared: a ratio above its target still returns true.
    const std::pair<const char*, const char*> rows[] = {
        {kMainScreens, "<= 0.9"}, {kQuits, "<= 0.9"}, {kPss, "<= 0.9"}, {kRss, "-"}};
    for (const auto& [name, target] : rows) {
        char range[32];
        std::snprintf(range, sizeof range, "%.2f-%.2f", result.ratio.min(name),
                      result.ratio.max(name));
        std::printf("| %-31s | %9.1f | %9.1f | %7.2f | %-14s | %-7s |\n", name,
                    result.a.median(name), result.b.median(name), result.ratio.median(name), range,
                    target);
    }
    return true;
}

}  // namespace bench
