#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace cemenu {

// Writes all of `bytes` to the terminal, in one write when it takes them.
// False when the terminal is gone. With `patience`, gives up once the
// terminal has taken nothing for that long (it is stopped with Ctrl-S, or
// nobody reads it): a program on its way out must not hang there.
bool write_all(int fd, std::string_view bytes,
               std::optional<std::chrono::milliseconds> patience = std::nullopt);

}  // namespace cemenu
