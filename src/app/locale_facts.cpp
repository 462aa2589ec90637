#include "app/locale_facts.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace cemenu {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string LocaleFacts::source() const {
    if (!lc_all.empty()) return "LC_ALL=" + lc_all;
    if (!lc_ctype.empty()) return "LC_CTYPE=" + lc_ctype;
    if (!lang.empty()) return "LANG=" + lang;
    return {};
}

LocaleFacts locale_facts(bool installed) {
    LocaleFacts facts;
    facts.lc_all = variable("LC_ALL");
    facts.lc_ctype = variable("LC_CTYPE");
    facts.lang = variable("LANG");
    const char* locale = setlocale(LC_CTYPE, nullptr);
    facts.locale = locale != nullptr ? locale : "C";
    facts.codeset = nl_langinfo(CODESET);
    facts.installed = installed;
    return facts;
}

}  // namespace cemenu
