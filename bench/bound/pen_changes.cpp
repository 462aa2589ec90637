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
    // Only what differs. Turning one thing off: the entry's own strings
    // (op for both colours, rmso for reverse where standout is reverse);
    // where its strings are ECMA-48 SGRs, also the standard parameters no
    // terminfo string carries (22 bold off, 27 reverse off, 39 and 49 the
    // default colours), since a writer may send them: the bound must not
    // be beaten by them.
    const bool ecma48 = sgr_parameters(TerminalCaps::with(caps_.setaf, 1)) &&
                        sgr_parameters(TerminalCaps::with(caps_.setab, 1)) &&
                        (caps_.bold.empty() || sgr_parameters(caps_.bold)) &&
                        (caps_.rev.empty() || sgr_parameters(caps_.rev));
    for (const bool standard : {false, true}) {
        if (standard && !ecma48) continue;
        std::vector<std::string> pieces;
        bool possible = true;
        Pen now = from;
        if (from.bold && !to.bold) {
            if (standard) {
                pieces.push_back("\x1b[22m");
            } else {
                possible = false;
            }
        }
        if (from.reverse && !to.reverse) {
            if (standard) {
                pieces.push_back("\x1b[27m");
            } else if (!caps_.rmso.empty() && caps_.smso == caps_.rev) {
                pieces.push_back(caps_.rmso);
            } else {
                possible = false;
            }
        }
        const bool fg_default = to.foreground < 0 && from.foreground >= 0;
        const bool bg_default = to.background < 0 && from.background >= 0;
        if (standard) {
            if (fg_default) pieces.push_back("\x1b[39m");
            if (bg_default) pieces.push_back("\x1b[49m");
            if (fg_default) now.foreground = -1;
            if (bg_default) now.background = -1;
        } else if (fg_default || bg_default) {
            if (caps_.op.empty()) {
                possible = false;
            } else {
                pieces.push_back(caps_.op);
                now.foreground = now.background = -1;
            }
        }
        if (!possible) continue;
        if (to.foreground != now.foreground)
            pieces.push_back(colour(caps_.setaf, to.foreground, "foreground"));
        if (to.background != now.background)
            pieces.push_back(colour(caps_.setab, to.background, "background"));
        if (to.bold && !from.bold) pieces.push_back(need(caps_.bold, "bold"));
        if (to.reverse && !from.reverse) pieces.push_back(need(caps_.rev, "rev"));
        candidates.push_back(shortest(pieces));
    }
    std::string best = candidates.front();
    for (const std::string& c : candidates) {
        if (c.size() < best.size()) best = c;
    }
    return best;
}

}  // namespace bench
