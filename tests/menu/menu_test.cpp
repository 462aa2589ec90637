/*
 * Drives MENU with scripted keys on consoles held in memory and checks the screens it draws, the
 * number it returns and the beeps it gives. The recording console keeps a copy of the screen in
 * seen for the keys it hands out, so seen[i] is what stood there when key i was asked for.
 * Expected pictures are built as rows of text and compared whole. The later tests vary the entry
 * list to check the box's layout and the lists it refuses.
 */
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/main_menu.h"
#include "model/memory_console.h"
#include "support/recording_console.h"
#include "support/screen_picture.h"

namespace cemenu {
namespace {

using test::RecordingConsole;

// A box glyph takes several bytes in UTF-8, so the string constructor that repeats one char cannot
// do this.
std::string repeat(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}

// Eleven letters of three cells and four cells for the arrow make 37, so a prompt starting at
// column 20 puts the echo cell at 57.
const std::string kPrompt = " A  B  C  D  E  F  G  H  I  J  Q  -> ";

// The program's menu: box 17-63 x 3-21, entries from column 20, rules on
// rows 5 and 18, prompt on row 20, echo cell (20, 57), message on row 22.
std::vector<std::string> expected_menu_rows(char echo, bool message) {
    // The width is passed in because size() counts bytes, and a rule of 40 glyphs has three times
    // as many. It must not exceed 45, or the unsigned padding length would wrap. A rule line uses
    // 2 + 40 = 42 cells and gets 3 blanks.
    auto inside = [](const std::string& text, int width_in_cells) {
        return "║" + text + std::string(static_cast<std::size_t>(45 - width_in_cells), ' ') + "║";
    };
    // Sixteen blanks put the border at column 17. rows counts from 0, so rows[2] is screen row 3.
    const std::string margin(16, ' ');
    std::vector<std::string> rows(25);
    rows[2] = margin + "╔" + repeat("═", 45) + "╗";
    rows[3] = margin + inside(std::string(20, ' ') + "Menu", 24);
    rows[4] = margin + inside("  " + repeat("─", 40), 42);
    rows[5] = margin + inside("", 0);
    const char* entries[] = {
        "A)   Tax Course Instructions",
        "B)   New Tax Laws - Federal",
        "C)   New Tax Laws - State",
        "D)   Schedule A - Itemized Deductions",
        "E)   Schedule B - Interest & Dividends",
        "F)   Schedule C - Business Income",
        "G)   Schedule D - Capital Gains & Losses",
        "H)   Schedule 4562 - Depreciation",
        "I)   View Tests",
        "J)   Print Tests",
        "Q)   Quit to DOS",
    };
    // Entry i lands on screen row 7 + i, so the eleven entries fill rows 7 to 17 and the second
    // rule follows on 18.
    for (int i = 0; i < 11; ++i) {
        const std::string text = std::string("  ") + entries[i];
        rows[static_cast<std::size_t>(6 + i)] =
            margin + inside(text, static_cast<int>(text.size()));
    }
    rows[17] = margin + inside("  " + repeat("─", 40), 42);
    rows[18] = margin + inside("", 0);
    const std::string prompt = "  " + kPrompt + std::string(1, echo);
    rows[19] = margin + inside(prompt, static_cast<int>(prompt.size()));
    rows[20] = margin + "╚" + repeat("═", 45) + "╝";
    if (message) rows[21] = std::string(22, ' ') + "<Enter> to confirm; <Esc> to redo.";
    return rows;
}

RecordingConsole white_console() {
    RecordingConsole c;
    // The colours are set before clearing so that the blank cells take the white background, which
    // the colour pictures expect everywhere.
    c.SETCOLORS(0, 7);
    c.CLEARSCREEN();
    return c;
}

TEST(Menu, DrawsTheProgramsElevenEntriesCellByCell) {
    RecordingConsole c = white_console();
    c.push_keys({"d", "\r"});
    int choice = 0;
    MENU(c, ENTRIES, choice);

    // Two keys are read, so there are two screens: one before "d" and one before Enter. The second
    // already shows the echo and the message.
    ASSERT_EQ(c.seen.size(), 2u);
    const Screen& picking = c.seen[0];
    const std::string expected = test::glyph_picture(expected_menu_rows(' ', false));
    EXPECT_EQ(picking.glyphs(), expected) << test::first_difference(expected, picking.glyphs());
    EXPECT_EQ(picking.foregrounds(), test::ColourPicture('0').text());
    EXPECT_EQ(picking.backgrounds(), test::ColourPicture('7').text());
    EXPECT_EQ(picking.row(), 20);
    EXPECT_EQ(picking.col(), 57);
    EXPECT_TRUE(picking.cursor_visible());

    const Screen& confirming = c.seen[1];
    const std::string echoed = test::glyph_picture(expected_menu_rows('D', true));
    EXPECT_EQ(confirming.glyphs(), echoed) << test::first_difference(echoed, confirming.glyphs());
    EXPECT_FALSE(confirming.cursor_visible());

    // The result is the entry's position counted from 1, so D gives 4.
    EXPECT_EQ(choice, 4);
    // The menu leaves a blank white screen and a hidden cursor behind, with the colours it was
    // called with still in force.
    EXPECT_EQ(c.screen().glyphs(), test::glyph_picture({}));
    EXPECT_EQ(c.screen().backgrounds(), test::ColourPicture('7').text());
    EXPECT_FALSE(c.screen().cursor_visible());
    EXPECT_EQ(c.screen().foreground(), 0);
    EXPECT_EQ(c.screen().background(), 7);
}

TEST(Menu, EscErasesTheEchoAndTheMessageAndWaitsAtTheEchoCellAgain) {
    RecordingConsole c = white_console();
    c.push_keys({"a", "\x1b", "q", "\r"});
    int choice = 0;
    MENU(c, ENTRIES, choice);
    ASSERT_EQ(c.seen.size(), 4u);
    // Index 2 is the screen while "q" is awaited, after Esc has been handled. It must equal the
    // first picking screen.
    const Screen& after_redo = c.seen[2];
    const std::string expected = test::glyph_picture(expected_menu_rows(' ', false));
    EXPECT_EQ(after_redo.glyphs(), expected)
        << test::first_difference(expected, after_redo.glyphs());
    EXPECT_EQ(after_redo.row(), 20);
    EXPECT_EQ(after_redo.col(), 57);
    EXPECT_TRUE(after_redo.cursor_visible());
    EXPECT_EQ(c.seen[3].text_at(20, 20, 38), kPrompt + "Q");
    EXPECT_EQ(choice, 11);
}

TEST(Menu, KeyDialogues) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        int choice;
        int beeps;
    };
    // choice and beeps are what the whole key list leads to. In the confirming case x, C, q, two
    // cursor keys and \n make 6 beeps: even the letter already picked is refused, and \n does not
    // count as Enter.
    const Case cases[] = {
        {"pick and confirm", {"a", "\r"}, 1, 0},
        {"lower case picks its capital", {"j", "\r"}, 10, 0},
        {"polls that find nothing are ignored", {"", "", "g", "", "\r"}, 7, 0},
        {"keys that are no letter beep while picking",
         {"1", "\r", "\x1b", "\x1b[A", "\x1bOB", "z", "\xc3\xa9", " ", "b", "\r"},
         2,
         8},
        {"every key but Enter and Esc beeps while confirming",
         {"c", "x", "C", "q", "\x1b[B", "\n", "\x1bOA", "\r"},
         3,
         6},
        {"Esc then another letter", {"a", "\x1b", "h", "\r"}, 8, 0},
        {"redo twice", {"a", "\x1b", "b", "\x1b", "i", "\r"}, 9, 0},
        // Texts longer than one character never match, even where their
        // characters stand together among the letters or in Enter+Esc.
        {"a two-character text is not a pick", {"AB", "CD", "e", "\r\x1b", "\x1b\r", "\r"}, 5, 4},
    };
    for (const Case& k : cases) {
        RecordingConsole c = white_console();
        for (const auto& key : k.keys) c.push_key(key);
        int choice = 0;
        MENU(c, ENTRIES, choice);
        EXPECT_EQ(choice, k.choice) << k.what;
        EXPECT_EQ(c.beeps(), k.beeps) << k.what;
        // Nothing may be left over: the dialogue has to read on to the last Enter and stop there.
        EXPECT_EQ(c.keys_left(), 0u) << k.what;
    }
}

TEST(Menu, UnwantedKeysChangeNothingOnTheScreen) {
    RecordingConsole c = white_console();
    c.push_keys({"5", "\x1b[A", "e", "x", "\x1b[C", "\r"});
    int choice = 0;
    MENU(c, ENTRIES, choice);
    // "e" is key 2, so screens 0 to 2 are picking and 3 to 5 confirming. They are equal within
    // each group, which covers the cursor as well as the cells if the comparison sees it.
    ASSERT_EQ(c.seen.size(), 6u);
    EXPECT_EQ(c.seen[0], c.seen[1]);  // picking, before and after "5"
    EXPECT_EQ(c.seen[1], c.seen[2]);
    EXPECT_EQ(c.seen[3], c.seen[4]);  // confirming, before and after "x"
    EXPECT_EQ(c.seen[4], c.seen[5]);
}

TEST(Menu, LayoutFollowsTheEntries) {
    struct Case {
        const char* what;
        std::vector<std::string_view> entries;
        int left, right, bottom, width;
        std::string prompt;
        std::string key;
        int choice;
    };
    // The prompt takes three cells for each entry and four for the arrow: 13 entries give 43, more
    // than any entry here, and a width of 44. In these cases right - left is width + 6, so 65 - 15
    // = 50, and bottom is the number of entries plus 10.
    const Case cases[] = {
        {"prompt longer than every entry",
         {"A a", "B b", "C c", "D d", "E e", "F f", "G g", "H h", "I i", "J j", "K k", "L l",
          "M m"},
         15,
         65,
         23,
         44,
         " A  B  C  D  E  F  G  H  I  J  K  L  M  -> ",
         "m",
         13},
        {"short list", {"Xylophone"}, 32, 48, 11, 10, " X  -> ", "x", 1},
        {"prompt as long as the widest entry plus one",
         {"Xabcde"},
         33,
         47,
         11,
         8,
         " X  -> ",
         "X",
         1},
        {"two entries with one letter: the earlier wins",
         {"Apple", "apricot", "Banana"},
         30,
         50,
         13,
         14,
         " A  A  B  -> ",
         "a",
         1},
    };
    for (const Case& k : cases) {
        RecordingConsole c = white_console();
        c.push_keys({k.key, "\r"});
        int choice = 0;
        MENU(c, k.entries, choice);
        const Screen& s = c.seen[0];
        const int n = static_cast<int>(k.entries.size());
        // Glyphs are compared as code page 437 numbers: 201, 187, 200 and 188 are the double-line
        // corners, and 196 is the thin rule.
        EXPECT_EQ(s.at(3, k.left).glyph, 201) << k.what;
        EXPECT_EQ(s.at(3, k.right).glyph, 187) << k.what;
        EXPECT_EQ(s.at(k.bottom, k.left).glyph, 200) << k.what;
        EXPECT_EQ(s.at(k.bottom, k.right).glyph, 188) << k.what;
        EXPECT_EQ(k.left + k.right, 80) << k.what;
        // Entries start on row 7, so n of them end on n + 6. The rule follows on n + 7 and the
        // prompt on n + 9.
        EXPECT_EQ(s.text_at(n + 9, k.left + 3, static_cast<int>(k.prompt.size())), k.prompt)
            << k.what;
        EXPECT_EQ(s.row(), n + 9) << k.what;
        EXPECT_EQ(s.col(), k.left + 3 + static_cast<int>(k.prompt.size())) << k.what;
        // The rules span the width: one more than the widest line.
        for (int row : {5, n + 7}) {
            // The first cell, the last cell and the blank after it fix the rule's length. With
            // left 32 and width 10 it runs from 35 to 44, and 45 is empty.
            EXPECT_EQ(s.at(row, k.left + 3).glyph, 196) << k.what;
            EXPECT_EQ(s.at(row, k.left + 2 + k.width).glyph, 196) << k.what;
            EXPECT_EQ(s.at(row, k.left + 3 + k.width).glyph, ' ') << k.what;
        }
        // The message moves down with the box but keeps its column, 23, however wide the box is.
        EXPECT_EQ(c.seen[1].text_at(n + 11, 23, 34), "<Enter> to confirm; <Esc> to redo.")
            << k.what;
        EXPECT_EQ(choice, k.choice) << k.what;
    }
}

TEST(Menu, RefusesListsTheBoxCannotHold) {
    const std::vector<std::string_view> none;
    const std::vector<std::string_view> fourteen(14, "A entry");
    const std::vector<std::string_view> with_empty = {"A one", "", "C three"};
    // The list holds a view into this string, so the string needs a name and has to outlive the
    // list.
    const std::string wide(73, 'W');
    const std::vector<std::string_view> too_wide = {wide};
    for (const auto* list : {&none, &fourteen, &with_empty, &too_wide}) {
        MemoryConsole c;
        int choice = 0;
        EXPECT_THROW(MENU(c, *list, choice), std::invalid_argument);
        // The screen still equals that of a new console, so the list is checked before anything is
        // drawn.
        EXPECT_EQ(c.screen(), MemoryConsole().screen());
    }
    // The widest that fits still draws.
    const std::string widest(72, 'W');
    const std::vector<std::string_view> fits = {widest};
    MemoryConsole c;
    c.push_keys({"w", "\r"});
    int choice = 0;
    MENU(c, fits, choice);
    EXPECT_EQ(choice, 1);
}

TEST(Upper, CapitalisesOnlyAsciiLetters) {
    // The characters ` and { stand directly before a and after z in ASCII, so they catch a range
    // that is one too wide.
    EXPECT_EQ(UPPER("abz AZ 09 {`}"), "ABZ AZ 09 {`}");
    // High bytes must pass unchanged, since altering one would break a UTF-8 character.
    EXPECT_EQ(UPPER("\xe9\x82\xc3\xa9\r\x1b"), "\xe9\x82\xc3\xa9\r\x1b");
    EXPECT_EQ(UPPER(""), "");
}

}  // namespace
}  // namespace cemenu
