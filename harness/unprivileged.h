// Part of a test that needs a user without root's rights (a file that user
// cannot read), run so that it runs as root too, where CI runs the tests.
#pragma once

#include <functional>
#include <string>

namespace cemenu::harness {

// The unprivileged user and group: a number no account has, so that no
// process of anyone else's runs as it (a test counts nobody's processes).
inline constexpr unsigned kUnprivileged = 65533;

// Runs `body` and returns its report: as root, in a child process that has
// become kUnprivileged (no other groups), else in this process as it is.
// What the body reaches must be open to that user.
std::string as_unprivileged(const std::function<std::string()>& body);

}  // namespace cemenu::harness
