#include "harness/storms.h"

#include <chrono>
#include <thread>

#include "harness/cemenu_screens.h"

namespace cemenu::pty {

std::string unwanted_keys(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += i % 3 == 0 ? kUp : std::string(1, "xyz5"[i % 4]);
    return keys;
}

void resize_storm(PtyTerminal& t, int count) {
    for (int i = 0; i < count; ++i) {
        t.resize(20 + i % 15, 70 + (i * 7) % 40);
        t.pump(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

}  // namespace cemenu::pty
