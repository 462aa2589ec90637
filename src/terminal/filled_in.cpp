#include "terminal/filled_in.h"

#include <cstring>

#include "terminal/capabilities.h"

namespace cemenu {

void FilledIn::keep(int first1, int count1, int first2, int count2) {
    first1_ = first1;
    count1_ = count1 > 0 ? count1 : 0;
    first2_ = first2;
    count2_ = count2 > 0 ? count2 : 0;
    slots_.assign(static_cast<std::size_t>(count1_) * static_cast<std::size_t>(count2_), Slot{});
    others_.clear();
}

std::string FilledIn::fill(int p1, int p2, bool two) const {
    return two ? format(*capability_, p1, p2) : format(*capability_, p1);
}

std::string_view FilledIn::at(int p1, int p2, bool two) {
    if (capability_->empty()) return {};
    const int i1 = p1 - first1_;
    const int i2 = two ? p2 - first2_ : 0;
    if (i1 >= 0 && i1 < count1_ && i2 >= 0 && i2 < count2_) {
        Slot& slot = slots_[static_cast<std::size_t>(i1) * static_cast<std::size_t>(count2_) +
                            static_cast<std::size_t>(i2)];
        if (slot.size == Slot::kUnknown) {
            std::string text = fill(p1, p2, two);
            if (text.size() <= sizeof slot.bytes) {
                std::memcpy(slot.bytes, text.data(), text.size());
                slot.size = static_cast<std::uint8_t>(text.size());
            } else {
                slot.size = Slot::kApart;
                return others_.emplace(std::make_pair(p1, two ? p2 : -1), std::move(text))
                    .first->second;
            }
        }
        if (slot.size != Slot::kApart) return {slot.bytes, slot.size};
    }
    const auto key = std::make_pair(p1, two ? p2 : -1);
    auto found = others_.find(key);
    if (found == others_.end()) found = others_.emplace(key, fill(p1, p2, two)).first;
    return found->second;
}

}  // namespace cemenu
