/*
 * Records which variables choose the character set and what the process really got, so that
 * callers can compare the two.
 */
#include "app/locale_facts.h"

#include <langinfo.h>
#include <locale.h>

#include "app/environment.h"

namespace cemenu {

std::string LocaleFacts::source() const {
    // Empty counts as unset: LC_ALL="" with LANG=C.UTF-8 gives "LANG=C.UTF-8".
    if (!lc_all.empty()) return "LC_ALL=" + lc_all;
    if (!lc_ctype.empty()) return "LC_CTYPE=" + lc_ctype;
    if (!lang.empty()) return "LANG=" + lang;
    return {};
}

LocaleFacts locale_facts(bool installed) {
    LocaleFacts facts;
    facts.lc_all = environment_value("LC_ALL");
    facts.lc_ctype = environment_value("LC_CTYPE");
    facts.lang = environment_value("LANG");
    // A null locale only queries; nothing is changed.
    const char* locale = setlocale(LC_CTYPE, nullptr);
    facts.locale = locale != nullptr ? locale : "C";
    facts.codeset = nl_langinfo(CODESET);
    facts.installed = installed;
    return facts;
}

}  // namespace cemenu
