#include "app/main_menu.h"

#include "app/title.h"
#include "draw/failure_notice.h"
#include "menu/menu.h"

namespace cemenu {
namespace {

constexpr int kPrintChoice = 10;
constexpr int kQuitChoice = 11;
static_assert(ENTRIES.size() == COMMANDS.size() + 1, "every entry but Quit has a command");

// Blanks cell by cell, each with its own line end: the bar rows are
// filled without ever erasing (a line end never erases).
void blank_row(Console& console, int row) {
    for (int col = 1; col <= kCols; ++col) {
        console.SETPOS(row, col);
        console.PUTLINE(" ");
    }
}

// The printer shows nothing while it works, which may take seconds: one line
// on the cleared screen says what goes on until the menu is back.
void show_printing(Console& console) {
    constexpr std::string_view kPrinting = "Printing TESTS.DOC ...";
    console.SETPOS(12, (kCols - static_cast<int>(kPrinting.size())) / 2 + 1);
    console.PUTLINE(kPrinting);
}

}  // namespace

void BACKDROP(Console& console) {
    console.SETCOLORS(15, 1);
    blank_row(console, 1);
    blank_row(console, 2);
    console.SETCOLORS(15, 1);
    blank_row(console, 23);
    console.SETPOS(2, 70);
    console.PUTLINE(console.DATETEXT());
}

void QUIT(Console& console) {
    console.SETCOLORS(7, 0);
    console.CLEARSCREEN();
    console.ENDPROGRAM();
}

void MAINMENU(Console& console) {
    for (;;) {
        console.SETCOLORS(0, 7);
        console.CLEARSCREEN();
        BACKDROP(console);
        console.SETPOS(2, 2);
        console.PUTLINE(console.TIMETEXT());
        console.SETPOS(23, 23);
        console.PUTLINE("ONLY TAKE 1 OF THE 3 TESTS TO PASS!");
        console.SETPOS(2, 27);
        console.PUTLINE("VEL-DOR CE  - 1995 Version 3.0");

        console.SETCOLORS(0, 7);
        int choice = 0;
        MENU(console, ENTRIES, choice);
        if (choice == kQuitChoice) QUIT(console);
        if (choice == kPrintChoice) show_printing(console);
        // A failure is shown until a key; the next pass repaints.
        const std::string failure =
            console.RUNCOMMAND(COMMANDS[static_cast<std::size_t>(choice - 1)]);
        if (!failure.empty()) show_failure(console, failure);
    }
}

void run_program(Console& console) {
    TITLE(console);
    console.CLEARSCREEN();
    console.SETCOLORS(15, 1);
    MAINMENU(console);
}

}  // namespace cemenu
