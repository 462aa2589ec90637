#include "faults.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/cemenu_screens.h"
#include "measure.h"
#include "harness/pty_terminal.h"

namespace bench {
namespace {

using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

struct Row {
    std::string name, happened, figure;
};

cemenu::pty::Options options(const std::string& mode = "", const std::string& lang = "C.UTF-8") {
    cemenu::pty::Options o;
    o.argv = {CEMENU_BINARY};
    o.folder = CEMENU_COURSE;
    o.env["PATH"] = std::string(CEMENU_TEST_STANDINS) + ":/usr/bin:/bin";
    o.env["CEMENU_STANDIN_LOG"] = "/tmp/cemenu-bench-standin-" + std::to_string(getpid());
    o.env["CEMENU_STANDIN_MODE"] = mode;
    o.env["LANG"] = lang;
    return o;
}

std::string status_text(int status) {
    if (status == -1) return "still running";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "?";
}

std::string restored(const PtyTerminal& t) {
    const bool ok = cemenu::pty::same_modes(t.initial_modes(), t.modes()) &&
                    !t.alternate_screen() && t.cursor_visible();
    return ok ? "terminal restored" : "terminal NOT restored";
}

std::string ms(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", value);
    return text;
}

bool at_menu(PtyTerminal& t) {
    return t.wait_until([&] { return screens::title_shown(t); }) && (t.send(" "), true) &&
           t.wait_until([&] { return screens::menu_waiting(t); });
}

bool gone(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

pid_t viewer_pid(const cemenu::pty::Options& o, PtyTerminal& t) {
    const std::string file = o.env.at("CEMENU_STANDIN_LOG") + ".pid";
    std::string text;
    t.wait_until([&] {
        std::ifstream in(file);
        in >> text;
        return !text.empty();
    });
    std::remove(file.c_str());
    return static_cast<pid_t>(std::atoi(text.c_str()));
}

// A signal from outside in one state; `prepare` takes cemenu there.
Row signal_case(const char* state, int sig, const std::function<bool(PtyTerminal&)>& prepare) {
    PtyTerminal t(options());
    if (!prepare(t)) return {state, "did not get there", "-"};
    const auto at = Clock::now();
    kill(t.pid(), sig);
    const int status = t.wait_exit(5000);
    return {std::string(strsignal(sig)) + " at " + state, status_text(status) + ", " + restored(t),
            ms(ms_since(at)) + " to exit"};
}

// `act` while the viewer runs; `terminal_left` says whether the terminal is
// still there to be looked at afterwards.
Row while_viewer_runs(const char* what, const std::function<void(PtyTerminal&)>& act,
                      bool terminal_left = true) {
    const cemenu::pty::Options o = options("wait");
    PtyTerminal t(o);
    if (!at_menu(t)) return {what, "did not get there", "-"};
    t.send("a\r");
    const pid_t viewer = viewer_pid(o, t);
    const auto at = Clock::now();
    act(t);
    const int status = t.wait_exit(8000);
    const double took = ms_since(at);
    t.wait_until([&] { return gone(viewer); }, 2000);
    return {what,
            status_text(status) + ", viewer " + (gone(viewer) ? "ended" : "LEFT RUNNING") +
                (terminal_left ? ", " + restored(t) : ""),
            ms(took) + " to exit"};
}

}  // namespace

bool run_faults() {
    std::vector<Row> rows;
    auto title = [](PtyTerminal& t) {
        return t.wait_until([&] { return screens::title_shown(t); });
    };
    auto picking = [](PtyTerminal& t) { return at_menu(t); };
    auto confirming = [](PtyTerminal& t) {
        return at_menu(t) &&
               (t.send("d"), t.wait_until([&] { return screens::confirming(t, "D"); }));
    };
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        rows.push_back(signal_case("title", sig, title));
        rows.push_back(signal_case("picking", sig, picking));
        rows.push_back(signal_case("confirming", sig, confirming));
    }
    rows.push_back(while_viewer_runs("Terminated while the viewer runs",
                                     [](PtyTerminal& t) { kill(t.pid(), SIGTERM); }));
    rows.push_back(while_viewer_runs("Hangup while the viewer runs",
                                     [](PtyTerminal& t) { kill(t.pid(), SIGHUP); }));
    rows.push_back(while_viewer_runs(
        "terminal closed while the viewer runs", [](PtyTerminal& t) { t.hang_up(); }, false));
    {
        // Ctrl-C and Ctrl-\ at the viewer reach cemenu too: they are the viewer's.
        const cemenu::pty::Options o = options("slow");
        PtyTerminal t(o);
        at_menu(t);
        const std::size_t mark = t.output_size();
        t.send("a\r");
        viewer_pid(o, t);
        kill(t.pid(), SIGINT);
        kill(t.pid(), SIGQUIT);
        const bool back = t.wait_until([&] { return screens::main_screen_back(t, mark); });
        rows.push_back({"Interrupt and Quit while the viewer runs",
                        back && t.wait_exit(10) == -1 ? "ignored, as system(3) does; menu back"
                                                      : "NOT ignored",
                        "-"});
    }
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS}) {
        PtyTerminal t(options());
        title(t);
        kill(t.pid(), sig);
        const int status = t.wait_exit(5000);
        rows.push_back({std::string(strsignal(sig)) + " (a crash)",
                        status_text(status) + ", " + restored(t), "-"});
    }
    {
        PtyTerminal t(options());
        at_menu(t);
        const auto at = Clock::now();
        t.hang_up();
        const int status = t.wait_exit(5000);
        rows.push_back(
            {"terminal closed at the menu", status_text(status), ms(ms_since(at)) + " to exit"});
    }
    {
        PtyTerminal t(options());
        at_menu(t);
        auto rss = [&] {
            std::ifstream s("/proc/" + std::to_string(t.pid()) + "/status");
            for (std::string line; std::getline(s, line);) {
                if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
            }
            return 0L;
        };
        const long rss_before = rss();
        const auto cost_before = cost_of(t.pid());
        constexpr int kKeys = 10000;
        std::string flood;
        for (int i = 0; i < kKeys; ++i)
            flood += i % 3 ? std::string(1, "xyz5"[i % 4]) : screens::kUp;
        const auto at = Clock::now();
        t.send(flood);
        t.wait_until([&] { return t.bells() >= kKeys; }, 20000);
        const double took = ms_since(at);
        const auto cost_busy = cost_of(t.pid());
        t.pump(1000);
        const auto cost_after = cost_of(t.pid());
        t.send("c");
        const bool seen = t.wait_until([&] { return screens::confirming(t, "C"); });
        char figure[160];
        std::snprintf(
            figure, sizeof figure,
            "%d beeps for %d keys in %.0f ms, %.0f ms CPU; %.0f ms CPU in the next second; "
            "memory %+ld KiB",
            t.bells(), kKeys, took, cost_busy.cpu_ms - cost_before.cpu_ms,
            cost_after.cpu_ms - cost_busy.cpu_ms, rss() - rss_before);
        rows.push_back({"flood of 10,000 unwanted keys",
                        seen ? "all beeped, next letter seen" : "next letter NOT seen", figure});
    }
    {
        PtyTerminal t(options());
        at_menu(t);
        for (int i = 0; i < 50; ++i) {
            t.resize(20 + i % 15, 70 + (i * 7) % 40);
            t.pump(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        const auto at = Clock::now();
        t.resize(27, 84);
        const bool ok = t.wait_until([&] {
            return t.text_at(1 + 20, 2 + 20, 37) == " A  B  C  D  E  F  G  H  I  J  Q  -> " &&
                   t.text_at(1 + 2, 2 + 27, 30) == "VEL-DOR CE  - 1995 Version 3.0";
        });
        rows.push_back({"50 resizes in 0.8 s, then 84x27",
                        ok ? "last size drawn whole" : "NOT drawn",
                        ms(ms_since(at)) + " to the last size"});
    }
    {
        PtyTerminal t(options());
        at_menu(t);
        t.resize(20, 60);
        const bool notice = t.wait_until(
            [&] { return t.screen_text().find("this one is 60 x 20.") != std::string::npos; });
        t.send("q\r");
        t.settle(100);
        const auto at = Clock::now();
        t.resize(25, 80);
        const bool back = t.wait_until([&] { return screens::main_screen_whole(t); });
        rows.push_back({"window 60x20, keys typed, then 80x25",
                        std::string(notice ? "notice shown" : "NO notice") + ", keys ignored, " +
                            (back && t.wait_exit(10) == -1 ? "menu back where it was" : "NOT back"),
                        ms(ms_since(at)) + " to the menu"});
    }
    {
        PtyTerminal t(options("break"));
        at_menu(t);
        const struct termios own = t.modes();
        const std::size_t mark = t.output_size();
        t.send("a\r");
        const bool back = t.wait_until([&] { return screens::main_screen_back(t, mark); });
        rows.push_back({"viewer leaves the terminal raw, no echo, cursor hidden, main screen",
                        back && cemenu::pty::same_modes(own, t.modes()) && t.cursor_visible() &&
                                t.alternate_screen()
                            ? "cemenu's modes and screen back"
                            : "NOT restored",
                        "-"});
    }
    {
        PtyTerminal t(options("", "C"));
        at_menu(t);
        rows.push_back({"LANG=C",
                        t.text_at(3, 17, 3) == "┌──" ? "boxes in line drawing, text readable"
                                                     : "boxes NOT drawn",
                        "-"});
    }

    std::printf("| case | what happened | figure |\n|---|---|---|\n");
    bool all_ok = true;
    for (const Row& r : rows) {
        std::printf("| %s | %s | %s |\n", r.name.c_str(), r.happened.c_str(), r.figure.c_str());
        if (r.happened.find("NOT") != std::string::npos ||
            r.happened.find("did not") != std::string::npos ||
            r.happened.find("LEFT") != std::string::npos) {
            all_ok = false;
        }
    }
    return all_ok;
}

}  // namespace bench
