// One parameterised capability filled in for the parameters frames use,
// each made once and kept in an array: a frame asks for the same moves
// and colours again and again, and filling one in (tiparm) costs far more
// than reading it back.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cemenu {

class FilledIn {
public:
    // `capability` is read where it stands: it must outlive the table.
    explicit FilledIn(const std::string& capability) : capability_(&capability) {}

    // Keeps p1 in [first1, first1 + count1) and, for a capability of two
    // parameters, p2 in [first2, first2 + count2). Others are filled in
    // too, kept apart; what was kept before is dropped.
    void keep(int first1, int count1, int first2 = 0, int count2 = 1);

    // The capability filled in; empty when it is, or cannot be filled in.
    // The text stays where it is for as long as the table keeps what it
    // keeps (until the next `keep`).
    std::string_view operator()(int p1) { return at(p1, -1, false); }
    std::string_view operator()(int p1, int p2) { return at(p1, p2, true); }

private:
    // Short enough for every move and colour of the common terminals; a
    // longer one is kept apart.
    struct Slot {
        static constexpr std::uint8_t kApart = 0xFF;  // too long: among the others
        std::uint8_t size = 0;
        char bytes[15];
    };

    std::string_view at(int p1, int p2, bool two);
    std::string fill(int p1, int p2, bool two) const;

    const std::string* capability_;
    int first1_ = 0, count1_ = 0, first2_ = 0, count2_ = 1;
    // Of the parameters kept, only those asked for are filled in: two
    // bytes each say where (0: not yet), the texts stand in slots that
    // never move as more are added.
    static constexpr std::uint16_t kNotYet = 0;
    static constexpr std::size_t kMostKept = 0xFFFF;
    std::vector<std::uint16_t> where_;
    std::deque<Slot> slots_;
    std::map<std::pair<int, int>, std::string> others_;
};

}  // namespace cemenu
