// How many write() calls a program makes, counted by strace: the pty
// joins writes, so its side cannot tell one from many.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The strace program, or empty when it is not installed (Debian package
// strace): then there are no write counts.
const std::string& strace_path();

// `argv` run under strace, every write() of it and its children logged in
// `log`.
std::vector<std::string> traced(const std::vector<std::string>& argv, const std::string& log);

// The write() calls logged in `log` so far.
int writes_logged(const std::string& log);

}  // namespace bench
