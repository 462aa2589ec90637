/*
 * Starts programs in the emulated terminal and times them by testing the emulator's cells until a
 * condition holds. What counts as a whole screen is read from cemenu itself by read_screen_texts,
 * so that has to run before title_whole and main_whole have anything to compare with. A wait that
 * runs out becomes -1 in time_until, and check turns that into false and a message with the
 * screen.
 */
#include "runs.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "harness/cemenu_screens.h"

namespace bench {
namespace {

// peer_argv flattens these pairs into arguments, and peer_painted looks for the text of the last
// one, so the two must change together.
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

}  // namespace

cemenu::pty::Options base_options(std::vector<std::string> argv, const char* term) {
    cemenu::pty::Options o;
    o.argv = std::move(argv);
    o.folder = CEMENU_COURSE;
    // Replaces the PATH the terminal would set by default. The bench's folder comes first, so a
    // command there wins over one of the same name in the system folders.
    o.env["PATH"] = std::string(CEMENU_BENCH_STANDINS) + ":/usr/bin:/bin";
    o.env["TERM"] = term;
    return o;
}

double time_until(cemenu::pty::PtyTerminal& t, const std::function<bool()>& done,
                  Clock::time_point start, int limit_ms) {
    if (!t.wait_until(done, limit_ms)) return -1;
    return ms_since(start);
}

bool check(bool ok, const char* what, const cemenu::pty::PtyTerminal& t) {
    if (ok) return true;
    std::fprintf(stderr, "cemenu_bench: %s did not happen; the screen was:\n%s\n", what,
                 t.screen_text().c_str());
    return false;
}

bool check(double ms, const char* what, const cemenu::pty::PtyTerminal& t) {
    return check(ms >= 0, what, t);
}

double redo_ms(cemenu::pty::PtyTerminal& t) {
    const auto esc_at = Clock::now();
    t.send(cemenu::pty::kEsc);
    // Back: the letter and the request for confirmation gone, the cursor
    // waiting after the arrow.
    const double ms = time_until(
        t,
        [&] {
            // menu_waiting looks at row 20 and the cursor alone. The request for confirmation
            // stands on row 22, 34 cells from column 23, and has to be blank as well.
            return cemenu::pty::menu_waiting(t) && t.text_at(22, 23, 34) == std::string(34, ' ');
        },
        esc_at);
    return check(ms, "the menu again", t) ? ms : -1;
}

bool ScreenTexts::title_whole(const cemenu::pty::PtyTerminal& t) const {
    // The cheap test first: it fails until the last rows are there.
    return cemenu::pty::title_shown(t) && t.screen_text() == title;
}

bool ScreenTexts::main_whole(const cemenu::pty::PtyTerminal& t) const {
    if (!cemenu::pty::main_screen_whole(t)) return false;
    for (std::size_t i = 0; i < main_rows.size(); ++i) {
        // Index 1 is row 2, the clock's, which differs from run to run.
        if (i != 1 && t.row_text(static_cast<int>(i) + 1) != main_rows[i]) return false;
    }
    return true;
}

bool read_screen_texts(ScreenTexts& out) {
    cemenu::pty::PtyTerminal t(base_options({CEMENU_BINARY}));
    if (!check(t.wait_until([&] { return cemenu::pty::title_shown(t); }), "the title", t))
        return false;
    // title_shown tests one piece of text and the cursor's row; 100 ms of silence lets output
    // still on its way get into the reference.
    t.settle(100);
    out.title = t.screen_text();
    t.send(" ");
    if (!check(t.wait_until([&] { return cemenu::pty::main_screen_whole(t); }), "the main screen",
               t))
        return false;
    t.settle(100);
    out.main_rows.clear();
    for (int row = 1; row <= t.rows(); ++row) out.main_rows.push_back(t.row_text(row));
    return true;
}

std::vector<std::string> peer_argv(const std::string& program) {
    // After the menu's text come its height, its width and the height of the list: 11 lines, one
    // for each entry.
    std::vector<std::string> argv = {program, "--menu", "Menu", "19", "48", "11"};
    for (const auto& [tag, item] : kEntries) {
        argv.push_back(tag);
        argv.push_back(item);
    }
    return argv;
}

bool peer_painted(const cemenu::pty::PtyTerminal& t) {
    return t.screen_text().find("Quit to DOS") != std::string::npos;
}

void print_load() {
    double one_minute = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        // A line that cannot be read prints as -1.00.
        if (std::fscanf(f, "%lf", &one_minute) != 1) one_minute = -1;
        std::fclose(f);
    }
    std::printf("Load as this table starts: %.2f over the last minute, %ld processors.\n\n",
                one_minute, sysconf(_SC_NPROCESSORS_ONLN));
}

std::string find_program(const char* name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

}  // namespace bench
