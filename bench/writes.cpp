/*
 * Wraps a command in strace and counts the write calls in the log it leaves. Test strace_path()
 * for empty before using traced(), which puts that path first as the program to run.
 */
#include "writes.h"

#include <unistd.h>

#include <fstream>

namespace bench {
namespace {

const std::vector<std::string> kWhat = {"-qq", "-e", "trace=write,writev,pwrite64", "-e",
                                        "signal=none"};

}  // namespace

const std::string& strace_path() {
    // The search runs once, on the first call; later calls return the same string.
    static const std::string path = [] {
        for (const char* p : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
            if (access(p, X_OK) == 0) return std::string(p);
        }
        return std::string();
    }();
    return path;
}

std::vector<std::string> traced(const std::vector<std::string>& argv, const std::string& log) {
    std::vector<std::string> out = {strace_path(), "-f"};
    out.insert(out.end(), kWhat.begin(), kWhat.end());
    out.insert(out.end(), {"-o", log});
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

int writes_logged(const std::string& log) {
    std::ifstream in(log);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        // "PID write(1, ..." with -f, "write(1, ..." without.
        std::size_t at = line.find_first_not_of("0123456789 ");
        if (at == std::string::npos) continue;
        for (const char* call : {"write(", "writev(", "pwrite64("}) {
            // The name must come right after the process number. A call that strace splits in two
            // is counted once, as its second line starts with "<... write resumed>".
            if (line.compare(at, std::char_traits<char>::length(call), call) == 0) ++n;
        }
    }
    return n;
}

}  // namespace bench
