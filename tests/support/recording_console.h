// An in-memory console that keeps the screen as it stood when each key was
// handed over (what the user saw when pressing it), and the colour pair of
// every clear.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/memory_console.h"

namespace cemenu::test {

class RecordingConsole : public MemoryConsole {
public:
    std::string POLLKEY() override {
        std::string key = MemoryConsole::POLLKEY();
        if (!key.empty()) seen.push_back(screen());
        return key;
    }
    void CLEARSCREEN() override {
        MemoryConsole::CLEARSCREEN();
        clears.emplace_back(screen().foreground(), screen().background());
    }
    std::vector<Screen> seen;
    std::vector<std::pair<int, int>> clears;
};

}  // namespace cemenu::test
