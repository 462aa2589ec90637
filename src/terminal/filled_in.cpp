/*
 * Expands a capability on first request and serves later ones from storage. Parameters in the kept
 * range index a table whose entry numbers a slot; those outside it, and texts too long for a slot,
 * go through a map. A new range empties all three.
 */
#include "terminal/filled_in.h"

#include <algorithm>
#include <cstring>

#include "terminal/capabilities.h"

namespace cemenu {

void FilledIn::keep(int first1, int count1, int first2, int count2) {
    first1_ = first1;
    first2_ = first2;
    count2_ = std::max(count2, 0);
    count1_ = std::max(count1, 0);
    // What a slot number can say: past that, parameters are kept apart.
    if (count2_ > 0) {
        // With count2 at 200, 65535 / 200 keeps 327 values of p1, so no slot number outgrows its
        // 16 bits.
        count1_ = std::min<long>(count1_,
                                 static_cast<long>(kMostKept / static_cast<std::size_t>(count2_)));
    }
    where_.assign(static_cast<std::size_t>(count1_) * static_cast<std::size_t>(count2_), kNotYet);
    slots_.clear();
    others_.clear();
}

std::string FilledIn::fill(int p1, int p2, bool two) const {
    return two ? format(*capability_, p1, p2) : format(*capability_, p1);
}

std::string_view FilledIn::at(int p1, int p2, bool two) {
    if (capability_->empty()) return {};
    const int i1 = p1 - first1_;
    const int i2 = two ? p2 - first2_ : 0;
    const auto key = std::make_pair(p1, two ? p2 : -1);
    if (i1 >= 0 && i1 < count1_ && i2 >= 0 && i2 < count2_) {
        std::uint16_t& where =
            where_[static_cast<std::size_t>(i1) * static_cast<std::size_t>(count2_) +
                   static_cast<std::size_t>(i2)];
        if (where == kNotYet) {
            std::string text = fill(p1, p2, two);
            // Numbered after it is added: the first slot is 1, and 0 stays free for kNotYet.
            Slot& slot = slots_.emplace_back();
            where = static_cast<std::uint16_t>(slots_.size());
            if (text.size() <= sizeof slot.bytes) {
                std::memcpy(slot.bytes, text.data(), text.size());
                slot.size = static_cast<std::uint8_t>(text.size());
            } else {
                slot.size = Slot::kApart;
                others_.emplace(key, std::move(text));
            }
        }
        const Slot& slot = slots_[where - 1U];
        if (slot.size != Slot::kApart) return {slot.bytes, slot.size};
    }
    // A text too long for its slot is already here; parameters out of range are filled in on first
    // use.
    auto found = others_.find(key);
    if (found == others_.end()) found = others_.emplace(key, fill(p1, p2, two)).first;
    return found->second;
}

}  // namespace cemenu
