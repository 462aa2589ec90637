// libFuzzer target for the key reader: any bytes in, key texts and the
// terminal's answers out. It must never crash, never give an empty key,
// leave nothing behind once the escape delay has passed, and split the
// same bytes the same way however they arrive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/key_reader.h"

namespace {

using Clock = cemenu::KeyReader::Clock;
constexpr auto kDelay = std::chrono::milliseconds(25);
const Clock::time_point kStart{};
// Bytes fed in pieces all arrive within the delay; the drain comes after it.
const Clock::time_point kLater = kStart + kDelay;

// While an answer is due, what begins as one is held until then.
const Clock::time_point kAnswerDue = kStart + std::chrono::seconds(1);

std::vector<std::string> drain(cemenu::KeyReader& reader, std::vector<std::string> keys,
                               Clock::time_point after = kLater) {
    while (auto key = reader.take(after)) keys.push_back(*key);
    // Answers are told apart from keys, never mixed into them.
    while (auto answer = reader.take_answer()) {
        if (answer->numbers.empty()) std::abort();
        keys.push_back("answer " + std::string(1, answer->final));
    }
    return keys;
}

void check(const std::vector<std::string>& keys, const cemenu::KeyReader& reader) {
    for (const auto& key : keys) {
        if (key.empty()) std::abort();
    }
    if (reader.incomplete()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const std::size_t chunk = 1 + data[1] % 7;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    cemenu::KeyReader whole(utf8, kDelay);
    whole.feed(bytes, kStart);
    if (!bytes.empty() && whole.incomplete() && whole.deadline() > kLater) std::abort();
    std::vector<std::string> at_once;
    while (auto key = whole.take(kStart)) at_once.push_back(*key);
    at_once = drain(whole, at_once);
    check(at_once, whole);

    cemenu::KeyReader pieces(utf8, kDelay);
    std::vector<std::string> in_pieces;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
        pieces.feed(bytes.substr(i, chunk), kStart);
        while (auto key = pieces.take(kStart)) in_pieces.push_back(*key);
    }
    in_pieces = drain(pieces, in_pieces);
    check(in_pieces, pieces);
    if (in_pieces != at_once) std::abort();

    // Held while an answer is due, the same bytes split the same way once
    // its time is up, and nothing is left behind.
    cemenu::KeyReader held(utf8, kDelay);
    held.expect_answer_until(kAnswerDue);
    std::vector<std::string> when_held;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
        held.feed(bytes.substr(i, chunk), kStart);
        while (auto key = held.take(kStart)) when_held.push_back(*key);
    }
    if (held.incomplete() && held.deadline() > kAnswerDue) std::abort();
    when_held = drain(held, when_held, kAnswerDue);
    check(when_held, held);
    if (when_held != at_once) std::abort();
    return 0;
}
