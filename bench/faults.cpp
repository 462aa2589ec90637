/*
 * Runs cemenu in a pseudo terminal, case by case, and judges how it takes signals, hang-ups, odd
 * window sizes and a misbehaving viewer. cases() builds a table of names and functions, and
 * run_faults() calls them in order and prints a row for each Outcome. A case starts its own
 * PtyTerminal, brings the program to a known screen with the at_ helpers, does the harm, then
 * reads exit status, terminal modes or screen text. The cases share one thing, the log path in the
 * environment, so the viewer's pid file has to be removed after it is read.
 */
#include "faults.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness/cemenu_screens.h"
#include "harness/process_state.h"
#include "harness/pty_terminal.h"
#include "harness/storms.h"
#include "measure.h"

namespace bench {
namespace {

using cemenu::harness::gone;
using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

// What one case saw: in words, as a figure, and whether what should hold
// held (decided from the facts, not from the words).
struct Outcome {
    std::string happened;
    // Stays "-" in cases that measure nothing, so that the column is never empty.
    std::string figure = "-";
    bool held = false;
};

// Building a Case starts nothing; the program is launched only when `run` is called, so cases do
// not overlap.
struct Case {
    std::string name;
    std::function<Outcome()> run;
};

// The harness's folder comes first in PATH, so its programs are found before those in /usr/bin.
// The log path holds this process's pid: two benches running at once keep apart, but all cases of
// one run use the same path.
cemenu::pty::Options options(const std::string& mode = "", const std::string& lang = "C.UTF-8") {
    cemenu::pty::Options o;
    o.argv = {CEMENU_BINARY};
    o.folder = CEMENU_COURSE;
    o.env["PATH"] = std::string(CEMENU_HARNESS_STANDINS) + ":/usr/bin:/bin";
    o.env["CEMENU_STANDIN_LOG"] = "/tmp/cemenu-bench-standin-" + std::to_string(getpid());
    o.env["CEMENU_STANDIN_MODE"] = mode;
    o.env["LANG"] = lang;
    return o;
}

// -1 is wait_exit()'s answer for a process that has not ended, not a wait status, so it is sorted
// out before the W macros see it.
std::string status_text(int status) {
    if (status == -1) return "still running";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "?";
}

// Compares with the modes from before the program changed them, so it is meant for after the exit.
// While cemenu runs its menu the alternate screen is on and this is false.
bool restored(const PtyTerminal& t) {
    return cemenu::pty::same_modes(t.initial_modes(), t.modes()) && !t.alternate_screen() &&
           t.cursor_visible();
}

std::string restored_text(bool ok) {
    return ok ? "terminal restored" : "terminal NOT restored";
}

std::string ms(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", value);
    return text;
}

bool at_title(PtyTerminal& t) {
    return t.wait_until([&] { return screens::title_shown(t); });
}

// The comma expression sends the space only once the title is there, and drops send()'s result so
// that the chain goes on to wait for the menu.
bool at_menu(PtyTerminal& t) {
    return at_title(t) && (t.send(" "), true) &&
           t.wait_until([&] { return screens::menu_waiting(t); });
}

// The key is sent in lower case, but the confirmation is looked up by its capital letter.
bool at_confirming(PtyTerminal& t) {
    return at_menu(t) && (t.send("d"), t.wait_until([&] { return screens::confirming(t, "D"); }));
}

// A short wait that runs out is the good result here: -1 means that the program did not exit.
bool still_running(PtyTerminal& t) {
    return t.wait_exit(10) == -1;
}

// Waits for the viewer to write its pid to a file beside the log. If none appears, atoi() turns
// the empty text into 0, which callers must not take for a process.
pid_t viewer_pid(const cemenu::pty::Options& o, PtyTerminal& t) {
    const std::string file = o.env.at("CEMENU_STANDIN_LOG") + ".pid";
    std::string text;
    t.wait_until([&] {
        std::ifstream in(file);
        in >> text;
        return !text.empty();
    });
    // The next case uses the same path and would otherwise read this viewer's old pid.
    std::remove(file.c_str());
    return static_cast<pid_t>(std::atoi(text.c_str()));
}

// Shared by the cases when the starting screen never shows; it counts as not held, since nothing
// was tested.
Outcome did_not_get_there() {
    return {"did not get there", "-", false};
}

// A signal from outside in one state: cemenu ends with 128 + the signal
// and leaves the terminal as it found it.
Outcome signal_at(int sig, const std::function<bool(PtyTerminal&)>& get_there) {
    PtyTerminal t(options());
    if (!get_there(t)) return did_not_get_there();
    // The clock starts just before the signal, so bringing the program to its state is not part of
    // the figure.
    const auto at = Clock::now();
    kill(t.pid(), sig);
    const int status = t.wait_exit(5000);
    const double took = ms_since(at);
    const bool clean = restored(t);
    // It must exit by itself with the shell's convention, not die of the signal: SIGTERM is 15, so
    // 143 is expected, and SIGHUP, 1, gives 129.
    const bool right_status = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig;
    return {status_text(status) + ", " + restored_text(clean), ms(took) + " to exit",
            clean && right_status};
}

// `act` while the viewer runs: cemenu ends, and takes the viewer with it.
// `terminal_left` says whether there is a terminal to look at afterwards.
Outcome ends_while_viewer_runs(const std::function<void(PtyTerminal&)>& act, bool terminal_left) {
    // Kept in a variable because viewer_pid() needs the same log path that the program was given.
    const cemenu::pty::Options o = options("wait");
    PtyTerminal t(o);
    if (!at_menu(t)) return did_not_get_there();
    // The letter picks an entry and Return confirms it, which starts the viewer.
    t.send("a\r");
    const pid_t viewer = viewer_pid(o, t);
    if (viewer <= 0) return {"viewer did not start", "-", false};
    const auto at = Clock::now();
    act(t);
    const int status = t.wait_exit(8000);
    const double took = ms_since(at);
    // The viewer may end slightly after cemenu, so it gets up to two seconds more before it counts
    // as left running.
    const bool viewer_ended = t.wait_until([&] { return gone(viewer); }, 2000);
    // With the terminal closed there are no modes to compare, so this part passes and the verdict
    // rests on the two processes.
    const bool clean = !terminal_left || restored(t);
    std::string happened =
        status_text(status) + ", viewer " + (viewer_ended ? "ended" : "LEFT RUNNING");
    if (terminal_left) happened += ", " + restored_text(clean);
    return {happened, ms(took) + " to exit", status != -1 && viewer_ended && clean};
}

// Ctrl-C and Ctrl-\ at the viewer reach cemenu too: they are the viewer's.
Outcome interrupt_and_quit_at_viewer() {
    const cemenu::pty::Options o = options("slow");
    PtyTerminal t(o);
    if (!at_menu(t)) return did_not_get_there();
    // Taken before the viewer starts, so that main_screen_back() is judged by what comes after
    // this point and not by the menu already drawn.
    const std::size_t mark = t.output_size();
    t.send("a\r");
    // Called for its wait, not its result: the signals must arrive while the viewer runs, because
    // at cemenu's own screens the same two signals end it, as signal_at() checks. It also removes
    // the pid file.
    viewer_pid(o, t);
    kill(t.pid(), SIGINT);
    kill(t.pid(), SIGQUIT);
    const bool back = t.wait_until([&] { return screens::main_screen_back(t, mark); });
    const bool ok = back && still_running(t);
    return {ok ? "ignored, as system(3) does; menu back" : "NOT ignored", "-", ok};
}

// A crash restores the terminal, then dies of the same signal.
Outcome crash(int sig) {
    PtyTerminal t(options());
    if (!at_title(t)) return did_not_get_there();
    kill(t.pid(), sig);
    const int status = t.wait_exit(5000);
    const bool clean = restored(t);
    // Unlike signal_at(), an ordinary exit is a failure here, even with 128 + the signal: the
    // parent must see the signal itself.
    const bool died = status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig;
    return {status_text(status) + ", " + restored_text(clean), "-", clean && died};
}

// Only the exit is asked for, with whatever status; the terminal is gone, so there is nothing to
// find restored.
Outcome hang_up_at_menu() {
    PtyTerminal t(options());
    if (!at_menu(t)) return did_not_get_there();
    const auto at = Clock::now();
    t.hang_up();
    const int status = t.wait_exit(5000);
    return {status_text(status), ms(ms_since(at)) + " to exit", status != -1};
}

Outcome key_flood() {
    PtyTerminal t(options());
    if (!at_menu(t)) return did_not_get_there();
    const long rss_before = cemenu::harness::resident_kb(t.pid());
    const auto cost_before = cemenu::harness::cost_of(t.pid());
    constexpr int kKeys = 10000;
    const auto at = Clock::now();
    t.send(screens::unwanted_keys(kKeys));
    // Stops at the last expected beep, so the time covers the whole flood; after 20 s it goes on
    // with however many came.
    t.wait_until([&] { return t.bells() >= kKeys; }, 20000);
    const double took = ms_since(at);
    const auto cost_busy = cemenu::harness::cost_of(t.pid());
    // One more second with no keys: CPU used in it shows whether the program comes to rest, and
    // surplus beeps still get counted.
    t.pump(1000);
    const auto cost_after = cemenu::harness::cost_of(t.pid());
    const int bells = t.bells();
    t.send("c");
    const bool seen = t.wait_until([&] { return screens::confirming(t, "C"); });
    char figure[160];
    std::snprintf(figure, sizeof figure,
                  "%d beeps for %d keys in %.0f ms, %.0f ms CPU; %.0f ms CPU in the next second; "
                  "memory %+ld KiB",
                  bells, kKeys, took, cost_busy.cpu_ms - cost_before.cpu_ms,
                  cost_after.cpu_ms - cost_busy.cpu_ms,
                  cemenu::harness::resident_kb(t.pid()) - rss_before);
    // Exactly equal, so a key that beeps twice fails as surely as one that is lost.
    const bool all_beeped = bells == kKeys;
    std::string happened = all_beeped ? "all beeped" : "NOT all beeped";
    happened += seen ? ", next letter seen" : ", next letter NOT seen";
    return {happened, figure, all_beeped && seen};
}

Outcome resize_storm() {
    PtyTerminal t(options());
    if (!at_menu(t)) return did_not_get_there();
    cemenu::pty::resize_storm(t);
    const auto at = Clock::now();
    t.resize(27, 84);
    // The screen is 80x25 and centred, so 84x27 moves it by (84 - 80) / 2 = 2 columns and (27 -
    // 25) / 2 = 1 row. Those are the 2 and 1 added below; text left at an earlier size's place
    // does not match.
    const bool ok = t.wait_until([&] {
        return t.text_at(1 + 20, 2 + 20, 37) == " A  B  C  D  E  F  G  H  I  J  Q  -> " &&
               t.text_at(1 + 2, 2 + 27, 30) == "VEL-DOR CE  - 1995 Version 3.0";
    });
    return {ok ? "last size drawn whole" : "NOT drawn", ms(ms_since(at)) + " to the last size", ok};
}

Outcome small_window() {
    PtyTerminal t(options());
    if (!at_menu(t)) return did_not_get_there();
    // resize() takes rows first, while the notice looked for names columns first.
    t.resize(20, 60);
    const bool notice = t.wait_until(
        [&] { return t.screen_text().find("this one is 60 x 20.") != std::string::npos; });
    // At the menu a letter and Return would pick and confirm an entry. Typed under the notice they
    // must have no effect, which shows in the menu coming back with the program still running.
    t.send("q\r");
    t.settle(100);
    const auto at = Clock::now();
    t.resize(25, 80);
    const bool back = t.wait_until([&] { return screens::main_screen_whole(t); });
    const double took = ms_since(at);
    const bool running = still_running(t);
    return {std::string(notice ? "notice shown" : "NO notice") + ", keys ignored, " +
                (back && running ? "menu back where it was" : "NOT back"),
            ms(took) + " to the menu", notice && back && running};
}

Outcome viewer_breaks_terminal() {
    PtyTerminal t(options("break"));
    if (!at_menu(t)) return did_not_get_there();
    // The modes to return to are those cemenu set for its menu, not the ones from before it
    // started. For the same reason the alternate screen must be on at the end, the reverse of
    // restored().
    const struct termios own = t.modes();
    const std::size_t mark = t.output_size();
    t.send("a\r");
    const bool back = t.wait_until([&] { return screens::main_screen_back(t, mark); });
    const bool ok = back && cemenu::pty::same_modes(own, t.modes()) && t.cursor_visible() &&
                    t.alternate_screen();
    return {ok ? "cemenu's modes and screen back" : "NOT restored", "-", ok};
}

Outcome plain_locale() {
    PtyTerminal t(options("", "C"));
    if (!at_menu(t)) return did_not_get_there();
    // Compares glyphs as the terminal shows them, so it holds however the program encoded the
    // lines on the wire.
    const bool boxes = t.text_at(3, 17, 3) == "┌──";
    return {boxes ? "boxes in line drawing, text readable" : "boxes NOT drawn", "-", boxes};
}

// The window claims `size` x `size` cells: a key costs what the centred
// screen costs, and memory stays where it was.
Outcome huge_window(unsigned short size) {
    PtyTerminal t(options());
    if (!at_menu(t)) return did_not_get_there();
    // Read before the new size is set, so memory taken in answer to the resize counts as growth
    // too.
    const long rss_before = cemenu::harness::resident_kb(t.pid());
    if (!cemenu::pty::claim_window_size(t.pid(), size, size)) return {"size not set", "-", false};
    // Lets the redraw for the new size finish; otherwise its CPU time and output would be taken
    // for the key's.
    t.settle(200);
    const auto cost_before = cemenu::harness::cost_of(t.pid());
    const std::size_t mark = t.output_size();
    const auto at = Clock::now();
    t.send("d");
    const bool answered = t.wait_until([&] { return t.output_size() > mark; });
    const double took = ms_since(at);
    t.settle(100);
    const auto cost_after = cemenu::harness::cost_of(t.pid());
    const bool running = still_running(t);
    char figure[160];
    std::snprintf(figure, sizeof figure, "%.1f ms to the frame, %.1f ms CPU, memory %+ld KiB", took,
                  cost_after.cpu_ms - cost_before.cpu_ms,
                  cemenu::harness::resident_kb(t.pid()) - rss_before);
    // The figures are in KiB, so growth has to stay under 8 MiB. A single byte for each cell of
    // 10000 x 10000 would already be some 95 MiB.
    const bool small = cemenu::harness::resident_kb(t.pid()) - rss_before < 8 * 1024;
    return {std::string(answered && running ? "key answered" : "NOT answered") +
                (small ? ", memory as before" : ", memory GREW"),
            figure, answered && running && small};
}

// Nothing reads the terminal; resizes fill its buffer; then TERM.
Outcome terminated_while_output_blocked() {
    PtyTerminal t(options());
    if (!at_menu(t)) return did_not_get_there();
    // The signal is sent without a change of size. This loop and the waits below avoid the
    // terminal object, so that nothing drains the output while it piles up.
    for (int i = 0; i < 400; ++i) {
        kill(t.pid(), SIGWINCH);
        usleep(1000);
    }
    usleep(200 * 1000);
    const auto at = Clock::now();
    kill(t.pid(), SIGTERM);
    bool ended = false;
    while (!ended && ms_since(at) < 10000) {
        // Cleared each time because waitid() also returns 0 when no child has ended; a pid of 0
        // then tells that apart. WNOWAIT leaves the ended process to be collected by wait_exit()
        // below.
        siginfo_t info{};
        ended =
            waitid(P_PID, static_cast<id_t>(t.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == t.pid();
        if (!ended) usleep(1000);
    }
    const double took = ms_since(at);
    // Forces an end so that the status can be collected; `ended` stays false, so the case still
    // fails.
    if (!ended) kill(t.pid(), SIGKILL);
    const int status = t.wait_exit(5000);
    const bool right_status = WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM;
    return {status_text(status), ended ? ms(took) + " to exit" : "still there after 10 s",
            ended && right_status};
}

std::vector<Case> cases() {
    std::vector<Case> table;
    const std::pair<const char*, std::function<bool(PtyTerminal&)>> states[] = {
        {"title", at_title}, {"picking", at_menu}, {"confirming", at_confirming}};
    // Four signals in three states give twelve rows.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        for (const auto& [state, get_there] : states) {
            // get_there is copied into the function, since `states` is gone by the time the case
            // runs. The explicit form is needed because C++17 does not let a lambda capture a
            // structured binding by plain name.
            table.push_back({std::string(strsignal(sig)) + " at " + state,
                             [sig, get_there = get_there] { return signal_at(sig, get_there); }});
        }
    }
    table.push_back({"Terminated while the viewer runs", [] {
                         return ends_while_viewer_runs(
                             [](PtyTerminal& t) { kill(t.pid(), SIGTERM); }, true);
                     }});
    table.push_back({"Hangup while the viewer runs", [] {
                         return ends_while_viewer_runs(
                             [](PtyTerminal& t) { kill(t.pid(), SIGHUP); }, true);
                     }});
    table.push_back({"terminal closed while the viewer runs", [] {
                         return ends_while_viewer_runs([](PtyTerminal& t) { t.hang_up(); }, false);
                     }});
    table.push_back({"Interrupt and Quit while the viewer runs", interrupt_and_quit_at_viewer});
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS}) {
        table.push_back({std::string(strsignal(sig)) + " (a crash)", [sig] { return crash(sig); }});
    }
    table.push_back({"terminal closed at the menu", hang_up_at_menu});
    table.push_back({"flood of 10,000 unwanted keys", key_flood});
    table.push_back({"50 resizes in 0.8 s, then 84x27", resize_storm});
    table.push_back({"window 60x20, keys typed, then 80x25", small_window});
    table.push_back({"viewer leaves the terminal raw, no echo, cursor hidden, main screen",
                     viewer_breaks_terminal});
    table.push_back({"LANG=C", plain_locale});
    table.push_back({"window claims 10000x10000, a key", [] { return huge_window(10000); }});
    // 65535 is the largest value that the unsigned short sizes of a window can hold.
    table.push_back({"window claims 65535x65535, a key", [] { return huge_window(65535); }});
    table.push_back({"Terminated while nothing reads the terminal (400 resizes first)",
                     terminated_while_output_blocked});
    return table;
}

}  // namespace

bool run_faults() {
    std::printf("| case | what happened | figure | held |\n|---|---|---|---|\n");
    int failed = 0;
    for (const Case& c : cases()) {
        const Outcome o = c.run();
        std::printf("| %s | %s | %s | %s |\n", c.name.c_str(), o.happened.c_str(), o.figure.c_str(),
                    o.held ? "yes" : "NO");
        // Shows each row as soon as its case ends, which matters as some cases take seconds and
        // output to a pipe is buffered.
        std::fflush(stdout);
        if (!o.held) ++failed;
    }
    if (failed > 0) std::printf("\n%d case(s) did not hold\n", failed);
    return failed == 0;
}

}  // namespace bench
