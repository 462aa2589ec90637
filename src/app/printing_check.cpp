/*
 * Asks lpstat about the printing system and turns the answers into check lines. survey_printing
 * gathers raw answers and this user's settings into a PrintingFacts, asking -r, -d, -p and -a in
 * that order and returning early when an answer times out or the scheduler is not running.
 * report_printing runs no program: it goes through the same order, returns at the finding that
 * leaves the later runs unfilled, and otherwise parses the queues and has report_destination judge
 * the one lp would use.
 */
#include "app/printing_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "app/environment.h"
#include "command/document.h"
#include "model/text.h"
#include "posix/process.h"

namespace cemenu {
namespace {

// The trailing space belongs to the prefix: whatever follows it is taken whole as the printer's
// name.
constexpr const char* kDefaultPrefix = "system default destination: ";

// lpstat's words are read, so it speaks in the C locale. For the system's
// default, the user's own choices are left out: LPDEST, PRINTER and their
// lpoptions file (it is found by HOME, unless a client.conf there names
// another server).
BoundedRun ask_lpstat(const std::string& lpstat, const char* option, bool system_only) {
    const std::string home = environment_value("HOME");
    struct stat info {};
    // Only the file's presence is tested, not what it says: any client.conf there keeps HOME in
    // place.
    const bool own_server =
        !home.empty() && stat((home + "/.cups/client.conf").c_str(), &info) == 0;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // An inherited LC_ALL goes too, as it starts with LC_; a second copy beside the one added
        // below would leave it open which value lpstat finds.
        if (entry.starts_with("LC_") || entry.starts_with("LANG=") ||
            entry.starts_with("LANGUAGE=")) {
            continue;
        }
        if (system_only && (entry.starts_with("LPDEST=") || entry.starts_with("PRINTER=") ||
                            (!own_server && entry.starts_with("HOME=")))) {
            continue;
        }
        environment.push_back(entry);
    }
    environment.emplace_back("LC_ALL=C");
    // Set to a folder that does not exist rather than left unset: without HOME a program may take
    // the home folder from the password database and find lpoptions again.
    if (system_only && !own_server) environment.emplace_back("HOME=/nonexistent");
    return run_bounded({lpstat, option}, environment, kLpstatLimit);
}

// What lpstat said (the first line of it, or `said_line` when given), or
// why it said nothing.
std::string lpstat_words(const char* option, const BoundedRun& run,
                         const std::string& said_line = {}) {
    std::string said = "lpstat " + std::string(option) + ": ";
    // Output and status are read only once a failed start and a timeout are ruled out, so a
    // cut-off answer is not quoted as a whole one.
    if (run.start_error != 0)
        return said + "could not be started: " + std::strerror(run.start_error);
    if (run.timed_out)
        return said + "no answer within " + std::to_string(kLpstatLimit.count()) + " s";
    const std::string line = said_line.empty() ? first_line(run.output) : said_line;
    if (!line.empty()) return said + "\"" + line + "\"";
    // A program that exited without a word said nothing, whatever its exit code; only another end,
    // such as a signal, is described.
    return said +
           (WIFEXITED(run.status) ? "said nothing" : "ended by " + describe_status(run.status));
}

// Split at each line feed; a last line without one counts, nothing after
// the last line feed does. Without the C++ streams, whose locale machinery
// would be half of the program's code, loaded at every start.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // With no line feed left, end is npos and substr takes the rest: "a\nb" gives a and b,
        // "a\n" gives a alone. An empty line between two others is kept.
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// The file's text, empty where it cannot be read.
std::string file_text(const std::string& path) {
    constexpr std::size_t kLimit = 64 * 1024;  // far more than an lpoptions file holds
    std::string text;
    // Non-blocking: a FIFO put there is not waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text;
    // A read that fails midway drops what came before it. A folder by that name can be opened but
    // not read, so it gives an empty text here as well.
    if (read_up_to(fd, kLimit, text) != 0) text.clear();
    close(fd);
    return text;
}

// A queue as lpstat -p and -a tell of it.
struct Queue {
    std::string name;
    std::string state_line;   // lpstat -p's
    std::string accept_line;  // lpstat -a's
    bool paused = false;
    // Stays false, with accept_line empty, when lpstat -a has no line for the queue.
    bool rejecting = false;
};

// Two passes: the -p lines decide which queues there are and their order, then the -a lines are
// joined to them by name. A name that only -a tells of adds no queue.
std::vector<Queue> queues_of(const PrintingFacts& facts) {
    std::vector<Queue> queues;
    for (const std::string& line : lines_of(facts.queues.output)) {
        // "printer NAME is idle.  enabled since ...", "printer NAME disabled since ..."
        if (!line.starts_with("printer ")) continue;
        // Eight is the length of "printer ". For "printer hp disabled since ..." the space is then
        // at 2, the name is "hp", and what follows starts with " disabled".
        const std::string rest = line.substr(8);
        const std::size_t space = rest.find(' ');
        Queue queue;
        queue.name = rest.substr(0, space);
        queue.state_line = line;
        // The word must stand right after the name, so "disabled" further along the line does not
        // count. The npos test comes first because substr(npos) would throw.
        queue.paused = space != std::string::npos && rest.substr(space).starts_with(" disabled");
        queues.push_back(queue);
    }
    for (const std::string& line : lines_of(facts.accepting.output)) {
        // "NAME accepting requests since ...", "NAME not accepting requests since ..."
        const std::size_t space = line.find(' ');
        // A line that starts with a blank names no queue; an empty line has no space and is
        // dropped by the first test.
        if (space == std::string::npos || line[0] == ' ' || line[0] == '\t') continue;
        const std::string name = line.substr(0, space);
        // There is no break, so a queue listed twice gets the line in both entries; if -a names a
        // queue twice, its last line counts.
        for (Queue& queue : queues) {
            if (queue.name != name) continue;
            queue.accept_line = line;
            queue.rejecting = line.substr(space).starts_with(" not accepting");
        }
    }
    return queues;
}

std::string names_of(const std::vector<Queue>& queues) {
    std::string out;
    for (const Queue& queue : queues) out += (out.empty() ? "" : ", ") + queue.name;
    return out;
}

// The destination lp prints to here, and what chose it.
struct Destination {
    std::string name, source;
};

// The first name that is not empty wins: LPDEST=a with PRINTER=b gives a, chosen by LPDEST. An
// empty name in the result means that nothing chose a destination.
Destination destination_of(const PrintingFacts& facts, const std::string& system_default) {
    if (!facts.lpdest.empty()) return {facts.lpdest, "LPDEST"};
    if (!facts.printer_variable.empty()) return {facts.printer_variable, "PRINTER"};
    if (!facts.own_default.empty()) return {facts.own_default, facts.own_options_file};
    if (!system_default.empty()) return {system_default, "the system default"};
    return {};
}

void report_destination(const Destination& destination, const std::vector<Queue>& queues,
                        const PrintingFacts& facts, CheckLines& lines) {
    if (destination.name.empty() || queues.empty()) return;
    // NAME/INSTANCE is an instance of the queue NAME.
    const std::string name = destination.name.substr(0, destination.name.find('/'));
    const auto queue =
        std::find_if(queues.begin(), queues.end(), [&](const Queue& q) { return q.name == name; });
    const std::string which = "printer " + name + " (" + destination.source + ")";
    if (queue == queues.end()) {
        lines.error(which + " is not one of the scheduler's queues (" + names_of(queues) +
                    "): every print fails; name one of them, or make one every user's default "
                    "with lpadmin -d NAME");
        // queue is end() here, so the flags below must not be reached.
        return;
    }
    if (queue->rejecting) {
        lines.error(which + " rejects jobs (" +
                    lpstat_words("-a", facts.accepting, queue->accept_line) +
                    "): every print fails; let it take jobs with cupsaccept " + name);
    }
    // Not an else: a queue can be both rejecting and paused, and then gets both lines. Rejected
    // jobs are an error, while paused ones are only held back, hence a warning.
    if (queue->paused) {
        lines.warning(which + " is paused (" + lpstat_words("-p", facts.queues, queue->state_line) +
                      "): jobs wait there unprinted; start it with cupsenable " + name);
    }
    if (!queue->rejecting && !queue->paused) {
        lines.ok(which + " takes jobs and prints them (" +
                 lpstat_words("-p", facts.queues, queue->state_line) + ")");
    }
}

}  // namespace

// The notes on LPDEST and PRINTER come first because they hold even without lpstat. From there on
// each early return follows a single warning, so one cause does not draw a trail of others.
void report_printing(const PrintingFacts& facts, CheckLines& lines) {
    // lp takes these before any default.
    if (!facts.lpdest.empty()) lines.note("LPDEST=" + facts.lpdest + ": lp prints there");
    if (!facts.printer_variable.empty()) {
        lines.note("PRINTER=" + facts.printer_variable +
                   (facts.lpdest.empty() ? ": lp prints there" : ": LPDEST comes first"));
    }
    if (!facts.lpstat.path) {
        lines.warning("lpstat not found on PATH=" + facts.search_path +
                      ": the printers and the scheduler are not known (apt-get install "
                      "cups-client)");
        return;
    }
    const std::string scheduler = lpstat_words("-r", facts.scheduler);
    // An lpstat that did not start tells nothing about the scheduler, so this must come before the
    // test that would call it not running.
    if (facts.scheduler.start_error != 0) {
        lines.warning("the scheduler could not be asked (" + scheduler +
                      "): whether entry J can print is not known; see systemctl status cups");
        return;
    }
    // One that takes the connection and then says nothing: lp would wait
    // on it as lpstat did.
    const std::pair<const char*, const BoundedRun*> asked[] = {{"-r", &facts.scheduler},
                                                               {"-d", &facts.system_default},
                                                               {"-p", &facts.queues},
                                                               {"-a", &facts.accepting}};
    // The survey stops at the first question that times out, so at most one run matches here, and
    // the code below does not take unasked questions for empty answers.
    for (const auto& [option, run] : asked) {
        if (!run->timed_out) continue;
        const std::string server =
            facts.cups_server.empty()
                ? "CUPS_SERVER is not set: the local one, or the one client.conf names"
                : "CUPS_SERVER=\"" + facts.cups_server + "\"";
        lines.warning("the scheduler does not answer (" + lpstat_words(option, *run) +
                      "): entry J cannot print; restart it (systemctl restart cups), or check "
                      "the print server asked (" +
                      server + ")");
        return;
    }
    // survey_printing tests for the same words before it asks further. Change both together, or
    // queues that were not asked for would be reported as missing.
    if (first_line(facts.scheduler.output) != "scheduler is running") {
        lines.warning("scheduler not running (" + scheduler +
                      "): entry J cannot print; start it (systemctl start cups), or name the "
                      "print server in CUPS_SERVER");
        return;
    }
    lines.ok("scheduler running (" + scheduler + ")");

    const std::vector<Queue> queues = queues_of(facts);
    const std::string answer = first_line(facts.system_default.output);
    std::string system_default;
    // With any other answer system_default stays empty, and whether there are queues decides the
    // advice: add a printer, or pick one as the default.
    if (answer.starts_with(kDefaultPrefix)) {
        system_default = answer.substr(std::strlen(kDefaultPrefix));
        lines.ok("system default printer " + system_default + " (" +
                 lpstat_words("-d", facts.system_default) + ")");
    } else if (queues.empty()) {
        lines.warning("no printer queue at all (" + lpstat_words("-p", facts.queues) +
                      "): entry J cannot print; add the printer to CUPS "
                      "(http://localhost:631/), then make it every user's default with "
                      "lpadmin -d NAME");
    } else {
        lines.warning("no system default printer among the queues " + names_of(queues) + " (" +
                      lpstat_words("-d", facts.system_default) +
                      "): entry J cannot print for a user without a default of their own; make "
                      "one every user's default with lpadmin -d NAME");
    }
    if (!facts.own_default.empty()) {
        lines.note("your own default printer is " + facts.own_default + " (" +
                   facts.own_options_file +
                   ", written by lpoptions -d): it is yours only, other users get the system "
                   "default");
    }
    // The lines above speak of the default for everyone; this one weighs in the user's variables
    // and own default to judge where their own jobs go.
    report_destination(destination_of(facts, system_default), queues, facts, lines);
}

PrintingFacts survey_printing(const std::string& search_path) {
    PrintingFacts facts;
    facts.search_path = search_path;
    facts.lpdest = environment_value("LPDEST");
    facts.printer_variable = environment_value("PRINTER");
    facts.cups_server = environment_value("CUPS_SERVER");
    if (const std::string home = environment_value("HOME"); !home.empty()) {
        // Set whenever HOME is, even if there is no such file; the report names it only together
        // with own_default.
        facts.own_options_file = home + "/.cups/lpoptions";
        for (const std::string& line : lines_of(file_text(facts.own_options_file))) {
            if (!line.starts_with("Default ")) continue;
            // In "Default office sides=x" the next blank is at 14, and 14 - 8 takes the six
            // letters of "office". With no blank, npos - 8 is still a huge count, and substr stops
            // at the line's end. The loop goes on, so the last Default line wins.
            facts.own_default = line.substr(8, line.find(' ', 8) - 8);
        }
    }
    facts.lpstat = find_on_path("lpstat", search_path);
    // What comes from the environment and lpoptions is already filled in, so the report can use it
    // without lpstat.
    if (!facts.lpstat.path) return facts;
    facts.scheduler = ask_lpstat(*facts.lpstat.path, "-r", false);
    if (facts.scheduler.timed_out || first_line(facts.scheduler.output) != "scheduler is running") {
        return facts;
    }
    // A scheduler that stops answering is not asked again: one wait in all.
    facts.system_default = ask_lpstat(*facts.lpstat.path, "-d", true);
    if (facts.system_default.timed_out) return facts;
    facts.queues = ask_lpstat(*facts.lpstat.path, "-p", false);
    if (facts.queues.timed_out) return facts;
    facts.accepting = ask_lpstat(*facts.lpstat.path, "-a", false);
    // A timeout of -a needs no test here: nothing is asked after it, and report_printing looks for
    // it.
    return facts;
}

}  // namespace cemenu
