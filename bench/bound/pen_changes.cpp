#include "bench/bound/pen_changes.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// The parameters of "ESC [ params m", if `s` is just that.
std::optional<std::string> sgr_parameters(const std::string& s) {
    if (s.size() < 3 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return std::nullopt;
    std::string params = s.substr(2, s.size() - 3);
    for (char c : params) {
        if ((c < '0' || c > '9') && c != ';') return std::nullopt;
    }
    return params;
}

// Several changes as the terminal's strings one after the other, or, where
// each is a plain SGR, as one SGR with their parameters (ECMA-48 lets
// them be combined); whichever is shorter.
std::string shortest(const std::vector<std::string>& pieces) {
    std::string plain, params;
    bool combinable = true;
    for (const std::string& piece : pieces) {
        plain += piece;
        const auto p = sgr_parameters(piece);
        if (!p) {
            combinable = false;
            continue;
        }
        if (!params.empty() || &piece != &pieces.front()) params += ';';
        params += p->empty() ? "0" : *p;
    }
    if (!combinable || pieces.size() < 2) return plain;
    const std::string combined = "\x1b[" + params + "m";
    return combined.size() < plain.size() ? combined : plain;
}

}  // namespace

std::string PenChanges::bytes(const Pen& from, const Pen& to) const {
    if (from == to) return {};
    auto colour = [&](const std::string& cap, int index, const char* what) {
        if (cap.empty() || index >= caps_.colours) {
            throw std::runtime_error(caps_.name + " cannot show " + what + " colour " +
                                     std::to_string(index));
        }
        return TerminalCaps::with(cap, index);
    };
    auto need = [&](const std::string& cap, const char* what) {
        if (cap.empty()) throw std::runtime_error(caps_.name + " has no " + what);
        return cap;
    };
    // The reset, as its SGR part: sgr0's choice of character set (xterm's
    // "ESC ( B") changes nothing here, as nothing selects another set.
    std::string reset = caps_.sgr0;
    const std::size_t csi = reset.rfind("\x1b[");
    if (csi != std::string::npos && sgr_parameters(reset.substr(csi))) reset = reset.substr(csi);

    std::vector<std::string> candidates;
    {  // From scratch: reset, then what `to` has.
        std::vector<std::string> pieces = {need(reset, "sgr0")};
        if (to.foreground >= 0) pieces.push_back(colour(caps_.setaf, to.foreground, "foreground"));
        if (to.background >= 0) pieces.push_back(colour(caps_.setab, to.background, "background"));
        if (to.bold) pieces.push_back(need(caps_.bold, "bold"));
        if (to.reverse) pieces.push_back(need(caps_.rev, "rev"));
        candidates.push_back(shortest(pieces));
    }
    // Only what differs, where nothing has to be turned off that the entry
    // cannot turn off by itself (bold never can; reverse with rmso where
    // standout is reverse).
    const bool reverse_off = !caps_.rmso.empty() && caps_.smso == caps_.rev;
    if (!(from.bold && !to.bold) && !(from.reverse && !to.reverse && !reverse_off)) {
        std::vector<std::string> pieces;
        if (from.reverse && !to.reverse) pieces.push_back(caps_.rmso);
        const bool to_default = (to.foreground < 0 && from.foreground >= 0) ||
                                (to.background < 0 && from.background >= 0);
        bool possible = true;
        Pen now = from;
        if (to_default) {
            if (caps_.op.empty()) {
                possible = false;
            } else {
                pieces.push_back(caps_.op);
                now.foreground = now.background = -1;
            }
        }
        if (possible) {
            if (to.foreground != now.foreground)
                pieces.push_back(colour(caps_.setaf, to.foreground, "foreground"));
            if (to.background != now.background)
                pieces.push_back(colour(caps_.setab, to.background, "background"));
            if (to.bold && !from.bold) pieces.push_back(need(caps_.bold, "bold"));
            if (to.reverse && !from.reverse) pieces.push_back(need(caps_.rev, "rev"));
            candidates.push_back(shortest(pieces));
        }
    }
    std::string best = candidates.front();
    for (const std::string& c : candidates) {
        if (c.size() < best.size()) best = c;
    }
    return best;
}

}  // namespace bench
