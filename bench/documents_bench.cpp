/*
 * Makes very large or unusual documents, has cemenu show or print each one, and reports how long
 * it took and how much memory was used. For each case a scratch folder is filled, cemenu is driven
 * through a pseudo-terminal from its title to its exit, and the same waiting loop that watches the
 * screen also samples the memory of cemenu and its children. The result carries its verdict as
 * text, which the final loop searches to decide success, so the wording of the outcomes is part of
 * the logic. Missing a speed or memory target only marks the row.
 */
#include "documents_bench.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "harness/scratch_folder.h"
#include "measure.h"

namespace bench {
namespace {

using cemenu::pty::PtyTerminal;
namespace screens = cemenu::pty;

constexpr long long kDocumentBytes = 200'000'000;
// The LL matters: 8 shifted by 30 is 8,589,934,592, which does not fit in a 32-bit int.
constexpr long long kSparseBytes = 8LL << 30;
// The viewer's prompt, whatever position it gives.
bool prompt_shown(const std::string& row) {
    // Searching backwards from position 0 can match only at the start of the row, so this tests
    // for a prefix. The position between the two fixed parts is left unchecked.
    return row.rfind("INSTRUCT.DOC - ", 0) == 0 &&
           row.find("q returns to the menu") != std::string::npos;
}

// Writes `bytes` of DOS text: numbered lines between a first and a last
// line the screen can be checked for.
void write_text(const std::string& path, long long bytes, bool utf8) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("DOCUMENT START\r\n", f);
    // The literals are split before 179 because a hex escape takes in all the hex digits that
    // follow it; unsplit, the digits would become part of the escape.
    const char* body = utf8 ? "\xe2\x95\x91 Schedule A caf\xc3\xa9 \xc2\xa7"
                              "179 \xe2\x95\x90\xe2\x95\x90"
                            : "\xba Schedule A caf\x82 \x15"
                              "179 \xcd\xcd";
    // The first line with its line end: 14 characters and 2. The 14 in the loop below is the last
    // line, 12 and 2. The loop stops once no more than that is missing, so the file may exceed the
    // size asked for by less than one numbered line.
    long long written = 16;
    char line[128];
    for (long long n = 1; written < bytes - 14; ++n) {
        const int length =
            std::snprintf(line, sizeof line, "Line %09lld %s itemized deductions\r\n", n, body);
        std::fwrite(line, 1, static_cast<std::size_t>(length), f);
        written += length;
    }
    std::fputs("DOCUMENT END\r\n", f);
    std::fclose(f);
}

// Random bytes, without Ctrl-Z: the first would end the document.
void write_binary(const std::string& path, long long bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<std::uint64_t> block(1 << 16);
    // A fixed start gives the same bytes on each run, so runs can be compared. It must not be
    // zero, since shifts and exclusive-ors would then give nothing but zeros.
    std::uint64_t x = 88172645463325252ULL;
    for (long long done = 0; done < bytes;) {
        for (auto& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        auto* raw = reinterpret_cast<unsigned char*>(block.data());
        for (std::size_t k = 0; k < block.size() * 8; ++k) {
            if (raw[k] == 0x1a) raw[k] = 0x1b;
        }
        // Cuts the last block to size. A block is 65,536 times 8, or 524,288 bytes, so 200,000,000
        // bytes take 381 full blocks and one of 246,272.
        const auto n = static_cast<std::size_t>(
            std::min<long long>(bytes - done, static_cast<long long>(block.size() * 8)));
        std::fwrite(block.data(), 1, n, f);
        done += static_cast<long long>(n);
    }
    std::fclose(f);
}

// The highest resident memory seen for cemenu, its feeder (a fork of
// cemenu, so named like it) and the viewer.
struct Memory {
    long cemenu_kb = 0, feeder_kb = 0, viewer_kb = 0;
    void sample(pid_t cemenu) {
        cemenu_kb = std::max(cemenu_kb, cemenu::harness::resident_kb(cemenu));
        for (pid_t child : cemenu::harness::children_of(cemenu)) {
            // The name is all that tells the children apart, so whatever is not named like cemenu
            // counts as the viewer, the printer command included.
            const bool feeder = cemenu::harness::name_of(child) == cemenu::harness::name_of(cemenu);
            long& peak = feeder ? feeder_kb : viewer_kb;
            // The child's own recorded peak is taken as well, so a short rise between two samples
            // is not missed.
            peak = std::max({peak, cemenu::harness::resident_kb(child),
                             cemenu::harness::cost_of(child).peak_rss_kb});
        }
    }
};

// Pumps until `done` holds, sampling memory as it goes; the milliseconds
// it took, or -1.
double wait_sampling(PtyTerminal& t, const std::function<bool()>& done, Memory& memory,
                     int limit_ms) {
    // The condition is tested before the first pump, so one that already holds takes almost no
    // time. Pumping 5 ms at a time limits how finely the result is measured.
    const auto start = Clock::now();
    while (ms_since(start) < limit_ms) {
        if (done()) return ms_since(start);
        t.pump(5);
        memory.sample(t.pid());
    }
    // One last look, for a condition that came true during the final pump.
    return done() ? ms_since(start) : -1;
}

std::string trimmed(std::string text) {
    // For a row of blanks nothing is found, and npos plus 1 wraps round to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A time of -1 means that the step was not reached or did not finish; figure() prints it as a
// dash.
struct Result {
    std::string document;
    double first_screen_ms = -1;
    double to_end_ms = -1;  // G: the whole document read by the viewer
    double back_ms = -1;    // q (or the printer's end) to the menu repainted
    long idle_kb = 0;
    Memory memory;
    std::string outcome;
};

struct Case {
    std::string document;
    std::string lang;
    std::function<void(const std::string& path)> make;
    std::string first_row;  // the document's first row on the screen; empty: not checked
    std::string last_row;   // the row above the prompt at its end; empty: the end is not visited
    bool print = false;
};

Result run_case(const Case& c) {
    Result r;
    r.document = c.document;
    const cemenu::harness::ScratchFolder scratch("cemenu-bench-docs");
    const std::string& folder = scratch.path();
    c.make(folder + "/INSTRUCT.DOC");
    // A hard link puts the same document under the second name without writing its bytes again.
    link((folder + "/INSTRUCT.DOC").c_str(), (folder + "/TESTS.DOC").c_str());
    mkdir((folder + "/bin").c_str(), 0755);
    std::ofstream(folder + "/bin/lp") << "#!/bin/sh\nexec cat >/dev/null\n";
    chmod((folder + "/bin/lp").c_str(), 0755);

    cemenu::pty::Options o;
    o.argv = {CEMENU_BINARY};
    o.folder = folder;
    o.env["PATH"] = folder + "/bin:/usr/bin:/bin";
    o.env["HOME"] = folder;
    o.env["LANG"] = c.lang;
    PtyTerminal t(o);
    // The comma expression lets the key be sent in the middle of the chain, and only if the title
    // has been shown.
    const bool menu = t.wait_until([&] { return screens::title_shown(t); }) &&
                      (t.send(" "), true) && t.wait_until([&] { return screens::menu_waiting(t); });
    if (!menu) {
        r.outcome = "no menu";
        return r;
    }
    t.settle(200);
    // The baseline for the memory targets, so it is read with the menu at rest and before a
    // document is opened.
    r.idle_kb = cemenu::harness::resident_kb(t.pid());

    t.send(c.print ? "j" : "a");
    t.wait_until([&] { return screens::confirming(t, c.print ? "J" : "A"); });
    t.settle(20);
    // The menu is still on the screen when Enter is sent, so its return can be recognised only in
    // output after this point.
    const std::size_t mark = t.output_size();
    t.send(screens::kEnter);
    if (c.print) {
        r.back_ms = wait_sampling(
            t, [&] { return screens::main_screen_back(t, mark); }, r.memory, 120000);
        r.outcome = r.back_ms >= 0 ? "printed, menu back" : "the menu did not come back";
    } else {
        r.first_screen_ms = wait_sampling(
            t,
            [&] {
                // Both must hold, as the prompt alone does not prove that the text is there.
                // Without a known first row the prompt has to do.
                return prompt_shown(t.row_text(25)) &&
                       (c.first_row.empty() || trimmed(t.row_text(1)) == c.first_row);
            },
            r.memory, 10000);
        if (r.first_screen_ms < 0) {
            r.outcome = "no first screen";
        } else {
            // Memory while the first screen is read.
            wait_sampling(
                t, [] { return false; }, r.memory, 500);
            if (!c.last_row.empty()) {
                // Jumps to the end, which makes the viewer read the document through. Row 24 is
                // the last above the prompt on row 25.
                t.send("G");
                r.to_end_ms = wait_sampling(
                    t,
                    [&] {
                        return trimmed(t.row_text(24)) == c.last_row &&
                               prompt_shown(t.row_text(25));
                    },
                    r.memory, 120000);
            }
            const std::size_t before_q = t.output_size();
            const auto q_at = Clock::now();
            t.send("q");
            if (wait_sampling(
                    t, [&] { return screens::main_screen_back(t, before_q); }, r.memory, 10000) >=
                0) {
                r.back_ms = ms_since(q_at);
                r.outcome = "shown, menu back";
            } else {
                r.outcome = "the menu did not come back";
            }
        }
    }
    // Quit through the menu: cemenu must still be there to do so.
    t.send("q");
    t.wait_until([&] { return screens::confirming(t, "Q"); });
    t.send(screens::kEnter);
    // A wait that runs out gives -1, which WIFEXITED does not take for a normal exit, so a cemenu
    // that hangs is reported like one that fails.
    const int status = t.wait_exit(5000);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        r.outcome += "; cemenu did not quit cleanly";
    return r;
}

std::string figure(double ms) {
    if (ms < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", ms);
    return text;
}

// Takes KiB, as the samples do: 1536 gives "1.5".
std::string mib(long kb) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kb) / 1024.0);
    return text;
}

}  // namespace

bool run_documents() {
    const std::vector<Case> cases = {
        {"200 MB code page 437 text", "C.UTF-8",
         [](const std::string& p) { write_text(p, kDocumentBytes, false); }, "DOCUMENT START",
         "DOCUMENT END"},
        {"200 MB code page 437 text, LANG=C", "C",
         [](const std::string& p) { write_text(p, kDocumentBytes, false); }, "DOCUMENT START",
         "DOCUMENT END"},
        {"200 MB UTF-8 text", "C.UTF-8",
         [](const std::string& p) { write_text(p, kDocumentBytes, true); }, "DOCUMENT START",
         "DOCUMENT END"},
        {"200 MB binary (random, no Ctrl-Z)", "C.UTF-8",
         [](const std::string& p) { write_binary(p, kDocumentBytes); }, "", ""},
        {"8 GiB sparse file", "C.UTF-8",
         [](const std::string& p) {
             // ftruncate sets the length without writing data, so the file takes hardly any room
             // on the disk however large it claims to be.
             const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             if (fd < 0 || ftruncate(fd, kSparseBytes) != 0) std::perror(p.c_str());
             close(fd);
         },
         "", ""},
        {"link to /proc/self/pagemap", "C.UTF-8",
         [](const std::string& p) { symlink("/proc/self/pagemap", p.c_str()); }, "", ""},
        {"200 MB code page 437 text, printed", "C.UTF-8",
         [](const std::string& p) { write_text(p, kDocumentBytes, false); }, "", "", true},
    };
    std::printf(
        "Documents in the real viewer (/usr/bin/less) and a printer that takes all it is given\n"
        "(lp: cat >/dev/null), in a pseudo-terminal, 80x25. 200 MB is 200,000,000 bytes.\n"
        "First screen: Enter to the document's first row and the prompt shown. To the end: G to\n"
        "the last row shown (the whole document decoded, fed and read by less). Memory: highest\n"
        "resident set seen, sampled every 5 ms (less's too, for comparison), and cemenu's at its\n"
        "idle menu. Back: q (or Enter, printing) to the menu repainted. Targets: first\n"
        "screen within 100 ms; cemenu and its feeder within 8 MiB of cemenu's idle figure.\n\n");
    // Shared by the header and the rows, so the figures are passed as text. The last two fields
    // are the outcome and the mark for a missed target.
    const char* row = "| %-36s | %15s | %13s | %7s | %8s | %10s | %10s | %8s | %s%s\n";
    std::printf(row, "document", "first screen ms", "to the end ms", "back ms", "idle MiB",
                "cemenu MiB", "feeder MiB", "less MiB", "outcome", "");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|---\n", std::string(38, '-').c_str(),
                std::string(17, '-').c_str(), std::string(15, '-').c_str(),
                std::string(9, '-').c_str(), std::string(10, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(10, '-').c_str());
    bool ok = true;
    for (const Case& c : cases) {
        const Result r = run_case(c);
        // Growth over the idle figure must stay under 8,192 KiB: from 3,000 idle, a peak of 11,191
        // passes and 11,192 does not. A feeder that was never seen counts as 0 and passes.
        // Printing has no first screen to judge.
        const bool within = r.memory.cemenu_kb - r.idle_kb < 8 * 1024 &&
                            r.memory.feeder_kb - r.idle_kb < 8 * 1024 &&
                            (c.print || (r.first_screen_ms >= 0 && r.first_screen_ms < 100));
        // Both good outcomes contain "menu back", while "did not come back" does not; the
        // semicolon appears only when quitting failed. One bad case makes the whole result false,
        // but the remaining cases still run.
        ok = ok && r.outcome.find("menu back") != std::string::npos &&
             r.outcome.find(';') == std::string::npos;
        std::printf(row, r.document.c_str(), figure(r.first_screen_ms).c_str(),
                    figure(r.to_end_ms).c_str(), figure(r.back_ms).c_str(), mib(r.idle_kb).c_str(),
                    mib(r.memory.cemenu_kb).c_str(), mib(r.memory.feeder_kb).c_str(),
                    mib(r.memory.viewer_kb).c_str(), r.outcome.c_str(),
                    within ? "" : " (OUTSIDE A TARGET)");
        // Shows each row as soon as its case is done, even when the output goes to a file or a
        // pipe.
        std::fflush(stdout);
    }
    return ok;
}

}  // namespace bench
