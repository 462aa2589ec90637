// A console in memory for tests: keys come from a script, beeps are
// counted, command lines are recorded, and ENDPROGRAM is observable.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/screen_console.h"

namespace cemenu {

// The program waited for a key after the script ran out: a test that
// would otherwise hang fails with this instead.
struct KeyScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MemoryConsole : public ScreenConsole {
public:
    // Keys are taken in order; an empty text stands for one poll that
    // finds nothing waiting.
    void push_keys(std::initializer_list<std::string> keys);
    void push_key(std::string key) { keys_.push_back(std::move(key)); }

    std::string POLLKEY() override;
    void AWAITKEY() override;
    void SOUNDBEEP() override { ++beeps_; }
    std::string DATETEXT() override {
        ++clock_reads_;
        return date_;
    }
    std::string TIMETEXT() override {
        ++clock_reads_;
        return time_;
    }
    void set_clock(std::string date, std::string time);
    // Called when a command runs, with the command line; lets a test look
    // at the screen at that moment or change the clock.
    void on_command(std::function<void(const std::string&)> hook) { on_command_ = std::move(hook); }
    // Every command from now on fails with `message` (empty: succeeds).
    void fail_commands_with(std::string message) { failure_ = std::move(message); }

    int beeps() const { return beeps_; }
    const std::vector<std::string>& commands() const { return commands_; }
    bool ended() const { return ended_; }
    int clock_reads() const { return clock_reads_; }
    std::size_t keys_left() const { return keys_.size(); }

protected:
    std::string run_command(std::string_view command_line) override;
    void end_program() override { ended_ = true; }

private:
    std::deque<std::string> keys_;
    std::vector<std::string> commands_;
    std::function<void(const std::string&)> on_command_;
    std::string failure_;
    std::string date_ = "12/22/2026";
    std::string time_ = "09:30:00";
    int beeps_ = 0;
    int clock_reads_ = 0;
    int idle_polls_ = 0;
    bool ended_ = false;
};

}  // namespace cemenu
