/*
 * Lets the user pick one entry of a list by its first letter and then confirm the pick. lay_out
 * checks the list and works out the box and the string of letters, draw paints from that, and MENU
 * alternates between waiting for a letter and waiting for Enter or Esc until Enter ends it. A
 * letter's position in Layout::keys is the entry's number, so the two must stay in the same order.
 * draw ends with the cursor just after the prompt, where MENU echoes the key, so nothing may move
 * it in between.
 */
#include "menu/menu.h"

#include <stdexcept>

#include "draw/frame.h"
#include "model/cp437.h"
#include "model/text.h"

namespace cemenu {
namespace {

constexpr std::string_view kConfirmMessage = "<Enter> to confirm; <Esc> to redo.";
constexpr std::string_view kConfirm = "\r\x1b";  // position 1 Enter, 2 Esc
constexpr int kTop = 3;
constexpr int kMenuTitleColumn = 38;
constexpr int kMessageColumn = 23;
// One more than the message is long: a blank past its end changes nothing.
constexpr std::size_t kMessageBlanks = 35;

struct Layout {
    std::string keys;
    std::string prompt_line;
    int width = 0;
    int left = 0;
    int right = 0;
    int bottom = 0;
};

Layout lay_out(std::span<const std::string_view> entries) {
    if (entries.empty()) throw std::invalid_argument("menu: the list has no entries");
    if (entries.size() > static_cast<std::size_t>(kMenuMaxEntries)) {
        throw std::invalid_argument("menu: more than 13 entries do not fit on the screen");
    }
    Layout layout;
    layout.prompt_line = " ";
    std::size_t longest = 0;
    for (std::string_view entry : entries) {
        if (entry.empty())
            throw std::invalid_argument("menu: an entry is empty, so it has no letter");
        // Stored in capitals because MENU capitalises the typed key before looking it up.
        const std::string letter = UPPER(entry.substr(0, 1));
        layout.keys += letter;
        layout.prompt_line += letter + "  ";
        longest = std::max(longest, entry.size());
    }
    layout.prompt_line += "-> ";
    std::size_t width = longest + 1;
    // The prompt needs 3n + 4 columns and the echoed key one more. Three entries of up to 4
    // characters give 5 against 13, so the width becomes 14 and the box spans columns 30 to 50.
    if (layout.prompt_line.size() >= width) width = layout.prompt_line.size() + 1;
    // At 73 the left edge is 37 - 36 = 1; a width of 74 would put it at column 0.
    if (width > static_cast<std::size_t>(kMenuMaxWidth)) {
        throw std::invalid_argument("menu: the entries are too wide for the screen");
    }
    layout.width = static_cast<int>(width);
    layout.left = 37 - layout.width / 2;
    layout.right = 80 - layout.left;
    // Thirteen entries end the box on row 23, which leaves row 24 for the confirm message below
    // it.
    layout.bottom = static_cast<int>(entries.size()) + 10;
    return layout;
}

void draw(Console& console, std::span<const std::string_view> entries, const Layout& layout) {
    const int n = static_cast<int>(entries.size());
    const int text_column = layout.left + 3;
    FRAME(console, layout.left, layout.right, kTop, layout.bottom);
    for (int i = 1; i <= n; ++i) {
        const std::string_view entry = entries[static_cast<std::size_t>(i - 1)];
        console.SETPOS(i + 6, text_column);
        console.PUTLINE(UPPER(entry.substr(0, 1)) + ")" + std::string(entry.substr(1)));
    }
    console.SETPOS(4, kMenuTitleColumn);
    console.PUTLINE("Menu");
    const std::string rule(static_cast<std::size_t>(layout.width), glyph::kRule);
    console.SETPOS(5, text_column);
    console.PUTLINE(rule);
    console.SETPOS(n + 7, text_column);
    console.PUTLINE(rule);
    // Written last and without a line end, so that the cursor stays where the key is echoed.
    console.SETPOS(n + 9, text_column);
    console.PUTTEXT(layout.prompt_line);
}

// 1-based position of a one-character key within `set`, 0 if absent. A
// longer key text (an escape sequence, a UTF-8 character) never matches,
// even where its bytes happen to stand in `set`.
int position_in(std::string_view set, std::string_view key) {
    if (key.size() != 1) return 0;
    const std::size_t at = set.find(key[0]);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace

std::string UPPER(std::string_view text) {
    return ascii_upper(text);
}

void MENU(Console& console, std::span<const std::string_view> entries, int& choice) {
    const Layout layout = lay_out(entries);
    draw(console, entries, layout);
    const int n = static_cast<int>(entries.size());
    const int prompt_row = n + 9;
    const int message_row = n + 11;
    const int echo_column = layout.left + 3 + static_cast<int>(layout.prompt_line.size());

    for (;;) {
        console.SETCURSOR(true);
        std::string key;
        int picked = 0;
        while (picked == 0) {
            key = UPPER(next_key(console));
            // The first match wins: where two entries share a letter, the earlier one is picked.
            picked = position_in(layout.keys, key);
            if (picked == 0) console.SOUNDBEEP();
        }
        // The echo goes to the current cursor position, so it must come before the move to the
        // message row.
        console.PUTLINE(key);
        console.SETPOS(message_row, kMessageColumn);
        console.SETCURSOR(false);
        console.PUTLINE(kConfirmMessage);
        // Set before the confirmation; after Esc the next pick overwrites it, and the caller gets
        // control back only after Enter.
        choice = picked;

        int answer = 0;
        while (answer == 0) {
            answer = position_in(kConfirm, next_key(console));
            if (answer == 0) console.SOUNDBEEP();
        }
        if (answer == 1) {
            console.CLEARSCREEN();
            return;
        }
        console.SETPOS(message_row, kMessageColumn);
        console.PUTLINE(std::string(kMessageBlanks, ' '));
        // Esc: blank the echoed letter, then step back over that blank so that the next echo lands
        // in the same column.
        console.SETPOS(prompt_row, echo_column);
        console.PUTTEXT(" ");
        console.SETPOS(prompt_row, console.CURCOL() - 1);
    }
}

}  // namespace cemenu
