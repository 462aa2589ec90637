/*
 * Feeds a program from a key queue the test fills beforehand, and throws KeyScriptExhausted where
 * waiting for more keys would hang.
 */
#include "model/memory_console.h"

namespace cemenu {

void MemoryConsole::push_keys(std::initializer_list<std::string> keys) {
    for (const auto& key : keys) keys_.push_back(key);
}

std::string MemoryConsole::POLLKEY() {
    if (keys_.empty()) {
        // A loop that polls without ever waiting would spin forever here.
        if (++idle_polls_ > 1000) {
            throw KeyScriptExhausted("POLLKEY polled 1000 times with no key and no wait");
        }
        return {};
    }
    // Any entry taken, even an empty one, restarts the count of idle polls.
    idle_polls_ = 0;
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

// Only checks: the key stays queued for the next POLLKEY.
void MemoryConsole::AWAITKEY() {
    if (keys_.empty()) {
        throw KeyScriptExhausted("the program waits for a key but the key script is used up");
    }
}

std::string MemoryConsole::run_command(std::string_view command_line) {
    commands_.emplace_back(command_line);
    // Recorded first, so the hook already finds this command in commands().
    if (on_command_) on_command_(commands_.back());
    return failure_;
}

void MemoryConsole::set_clock(std::string date, std::string time) {
    date_ = std::move(date);
    time_ = std::move(time);
}

}  // namespace cemenu
