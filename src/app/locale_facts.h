// The variables that choose the character set, and what came of them: what
// the check reports and the session log's first line says.
#pragma once

#include <string>

namespace cemenu {

struct LocaleFacts {
    std::string lc_all, lc_ctype, lang;  // empty: not set (or empty, which is the same)
    std::string locale;                  // LC_CTYPE in force
    std::string codeset;                 // its character set, as nl_langinfo names it
    bool installed = true;               // false: the one the variables name is not

    // The variable that decides, in setlocale's order (the first of
    // LC_ALL, LC_CTYPE and LANG that is set), as NAME=value; empty when
    // none is set.
    std::string source() const;
};

// This process's. setlocale must have run; `installed` says whether it
// took the environment's locale.
LocaleFacts locale_facts(bool installed);

}  // namespace cemenu
