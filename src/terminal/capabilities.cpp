#include "terminal/capabilities.h"

#include <term.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "terminal/terminal_quirks.h"

namespace cemenu {
namespace {

bool present(const char* s) {
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

std::string text(const char* name) {
    const char* s = tigetstr(name);
    return present(s) ? without_padding(s) : std::string();
}

// Parameterised strings keep their padding marks until they are filled in.
// One that asks for a text is left out and noted.
std::string raw(const char* name, std::vector<std::string>& refused) {
    const char* s = tigetstr(name);
    if (!present(s)) return {};
    if (!takes_numbers_only(s)) {
        refused.emplace_back(name);
        return {};
    }
    return s;
}

bool flag(const char* name) {
    return tigetflag(name) > 0;
}

}  // namespace

std::optional<SgrPieces> split_sgr(std::string_view text) {
    const std::size_t start = text.find("\x1b[");
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t end = start + 2;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == ';')) {
        ++end;
    }
    if (end >= text.size() || text[end] != 'm') return std::nullopt;
    const std::string_view after = text.substr(end + 1);
    if (after.find("\x1b[") != std::string_view::npos) return std::nullopt;
    return SgrPieces{text.substr(0, start), text.substr(start + 2, end - start - 2), after};
}

std::string without_padding(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '$' && i + 1 < in.size() && in[i + 1] == '<') {
            const std::size_t end = in.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

Capabilities capabilities_of_current_terminal() {
    Capabilities c;
    c.colours = std::max(0, tigetnum("colors"));
    c.bce = flag("bce");
    c.am = flag("am");
    c.xenl = flag("xenl");
    c.xt = flag("XT");
    c.clear_all = text("clear");
    if (const char* clear = tigetstr("clear"); present(clear))
        c.clear_pads = std::string_view(clear).find("$<") != std::string_view::npos;
    c.el = text("el");
    if (const std::string cr = text("cr"); !cr.empty()) c.cr = cr;
    c.cud1 = text("cud1");
    c.cuu1 = text("cuu1");
    c.cub1 = text("cub1");
    c.cuf1 = text("cuf1");
    c.bel = text("bel");
    c.civis = text("civis");
    c.cnorm = text("cnorm");
    c.sgr0 = text("sgr0");
    c.op = text("op");
    c.bold = text("bold");
    c.rev = text("rev");
    c.smcup = text("smcup");
    c.rmcup = text("rmcup");
    c.smkx = text("smkx");
    c.rmkx = text("rmkx");
    c.smacs = text("smacs");
    c.rmacs = text("rmacs");
    c.acsc = text("acsc");
    c.enacs = text("enacs");
    c.smam = text("smam");
    c.cup = raw("cup", c.refused);
    c.hpa = raw("hpa", c.refused);
    c.vpa = raw("vpa", c.refused);
    c.cuf = raw("cuf", c.refused);
    c.cub = raw("cub", c.refused);
    c.cud = raw("cud", c.refused);
    c.cuu = raw("cuu", c.refused);
    c.rep = raw("rep", c.refused);
    c.setaf = raw("setaf", c.refused);
    c.setab = raw("setab", c.refused);
    // Colours that cannot be set are not colours.
    if (c.setaf.empty() || c.setab.empty()) c.colours = 0;
    return c;
}

std::optional<Capabilities> capabilities_of(const std::string& term) {
    TERMINAL* before = cur_term;
    int error = 0;
    if (setupterm(term.c_str(), -1, &error) != 0) return std::nullopt;
    Capabilities capabilities = capabilities_of_current_terminal();
    capabilities.quirks = decide_quirks(capabilities, FarEnd{});
    del_curterm(cur_term);
    set_curterm(before);
    return capabilities;
}

Capabilities plain_ansi_capabilities() {
    Capabilities c;
    c.colours = 8;
    c.am = true;
    c.xenl = true;
    c.clear_all = "\x1b[H\x1b[2J";
    c.el = "\x1b[K";
    c.cuu1 = "\x1b[A";
    c.cub1 = "\b";
    c.cuf1 = "\x1b[C";
    c.bel = "\a";
    c.civis = "\x1b[?25l";
    c.cnorm = "\x1b[?25h";
    c.sgr0 = "\x1b[m";
    c.op = "\x1b[39;49m";
    c.bold = "\x1b[1m";
    c.rev = "\x1b[7m";
    c.smcup = "\x1b[?1049h";
    c.rmcup = "\x1b[?1049l";
    c.smam = "\x1b[?7h";
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.hpa = "\x1b[%i%p1%dG";
    c.cuf = "\x1b[%p1%dC";
    c.cub = "\x1b[%p1%dD";
    c.cud = "\x1b[%p1%dB";
    c.cuu = "\x1b[%p1%dA";
    c.setaf = "\x1b[3%p1%dm";
    c.setab = "\x1b[4%p1%dm";
    c.quirks = decide_quirks(c, FarEnd{});
    return c;
}

bool takes_numbers_only(const std::string& capability) {
    const std::size_t n = capability.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (capability[i] != '%' || ++i >= n) continue;
        if (capability[i] == '%') continue;  // a plain per cent sign
        // printf-like: %[[:]flags][width[.precision]]s
        if (capability[i] == ':') ++i;
        while (i < n && std::strchr("-+# .0123456789", capability[i]) != nullptr) ++i;
        if (i < n && (capability[i] == 's' || capability[i] == 'l')) return false;
        if (i < n && capability[i] == '%') --i;  // "%+" and "%-" are operators
    }
    return true;
}

std::string repeat_tail(const std::string& rep, int count) {
    // rep repeats a character given as a parameter; written with a
    // placeholder, what follows it is the repeat for the glyph just sent.
    const std::string repeat = format(rep, 'X', count);
    if (repeat.empty() || repeat[0] != 'X') return {};
    return repeat.substr(1);
}

std::string format(const std::string& capability, int p1) {
    if (capability.empty()) return {};
    const char* s = tiparm(capability.c_str(), p1);
    return s != nullptr ? without_padding(s) : std::string();
}

std::string format(const std::string& capability, int p1, int p2) {
    if (capability.empty()) return {};
    const char* s = tiparm(capability.c_str(), p1, p2);
    return s != nullptr ? without_padding(s) : std::string();
}

}  // namespace cemenu
