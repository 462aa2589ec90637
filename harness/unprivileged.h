// Part of a test that needs a user without root's rights (a file that user
// cannot read), run so that it runs as root too, where CI runs the tests.
#pragma once

#include <functional>
#include <string>

namespace cemenu::harness {

// The unprivileged user: nobody on Debian.
inline constexpr unsigned kNobody = 65534;

// Runs `body` and returns its report: as root, in a child process that has
// become nobody (no groups), else in this process as it is. What the body
// reaches must be open to that user.
std::string as_unprivileged(const std::function<std::string()>& body);

}  // namespace cemenu::harness
