#include "terminal/capabilities.h"

#include <term.h>

#include <algorithm>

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
std::string raw(const char* name) {
    const char* s = tigetstr(name);
    return present(s) ? std::string(s) : std::string();
}

bool flag(const char* name) {
    return tigetflag(name) > 0;
}

}  // namespace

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
    c.cup = raw("cup");
    c.hpa = raw("hpa");
    c.vpa = raw("vpa");
    c.cuf = raw("cuf");
    c.cub = raw("cub");
    c.cud = raw("cud");
    c.cuu = raw("cuu");
    c.rep = raw("rep");
    c.setaf = raw("setaf");
    c.setab = raw("setab");
    return c;
}

std::optional<Capabilities> capabilities_of(const std::string& term) {
    TERMINAL* before = cur_term;
    int error = 0;
    if (setupterm(term.c_str(), -1, &error) != 0) return std::nullopt;
    Capabilities capabilities = capabilities_of_current_terminal();
    del_curterm(cur_term);
    set_curterm(before);
    return capabilities;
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
