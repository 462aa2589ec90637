// The peer on the same work: cemenu's title and main screen as a user
// would write them with ncursesw, cell for cell the same screens (a test
// checks it in libvterm), for the benchmark to time beside cemenu. It
// answers the same keys: any key leaves the title; a letter is echoed and
// asks for confirmation; Esc takes it back; Enter on Q ends, Enter on any
// other entry paints the main screen again (no document is shown).
//
// usage: cemenu_curses
//
// Written as C would be (no C++ library), so that it starts as such a
// program starts.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kEscapeDelayMs = 25;  // cemenu's: both know a lone Esc as soon

enum Pair : short { kBlueBar = 1, kOnBlack = 2, kOnWhite = 3, kConsole = 4 };

const char* const kEntries[] = {
    "A   Tax Course Instructions",
    "B   New Tax Laws - Federal",
    "C   New Tax Laws - State",
    "D   Schedule A - Itemized Deductions",
    "E   Schedule B - Interest & Dividends",
    "F   Schedule C - Business Income",
    "G   Schedule D - Capital Gains & Losses",
    "H   Schedule 4562 - Depreciation",
    "I   View Tests",
    "J   Print Tests",
    "Q   Quit to DOS",
};
constexpr int kCount = sizeof kEntries / sizeof kEntries[0];

// Bright white as its own colour where the terminal has sixteen, as bold
// where it has eight.
void set_up_colours() {
    start_color();
    use_default_colors();
    const bool sixteen = COLORS >= 16;
    const short bright_white = sixteen ? COLOR_WHITE + 8 : COLOR_WHITE;
    init_pair(kBlueBar, bright_white, COLOR_BLUE);
    init_pair(kOnBlack, bright_white, COLOR_BLACK);
    init_pair(kOnWhite, COLOR_BLACK, COLOR_WHITE);
    init_pair(kConsole, COLOR_WHITE, COLOR_BLACK);
}

attr_t bright(Pair pair) {
    return COLOR_PAIR(pair) | (COLORS >= 16 ? A_NORMAL : A_BOLD);
}

// Screen positions from 1, as cemenu's.
void put(int row, int col, const char* text) {
    mvaddstr(row - 1, col - 1, text);
}

void frame(int left, int right, int top, int bottom) {
    mvadd_wch(top - 1, left - 1, WACS_D_ULCORNER);
    mvadd_wch(top - 1, right - 1, WACS_D_URCORNER);
    mvadd_wch(bottom - 1, left - 1, WACS_D_LLCORNER);
    mvadd_wch(bottom - 1, right - 1, WACS_D_LRCORNER);
    for (int row = top + 1; row < bottom; ++row) {
        mvadd_wch(row - 1, left - 1, WACS_D_VLINE);
        mvadd_wch(row - 1, right - 1, WACS_D_VLINE);
    }
    mvhline_set(top - 1, left, WACS_D_HLINE, right - left - 1);
    mvhline_set(bottom - 1, left, WACS_D_HLINE, right - left - 1);
}

void title() {
    // What the title leaves unwritten is the console's blank, grey on black.
    bkgdset(COLOR_PAIR(kConsole));
    erase();
    attrset(bright(kBlueBar));
    static const int kBoxes[][4] = {{7, 73, 3, 24},  {8, 72, 3, 24},  {9, 71, 3, 24},
                                    {10, 70, 3, 24}, {11, 69, 3, 24}, {12, 68, 4, 23},
                                    {13, 67, 5, 22}};
    for (const auto& b : kBoxes) frame(b[0], b[1], b[2], b[3]);
    put(9, 22, "                                     ");
    put(11, 22, "     CONTINUING EDUCATION COURSE     ");
    put(12, 22, "  FOR TAX PREPARER'S & INTERVIEWERS  ");
    put(13, 22, "  16 HOURS FED / 4 HOURS CALIFORNIA  ");
    put(14, 22, "  STATE REG. COURSE #4716-5-81-2293  ");
    put(15, 22, "                                     ");
    attrset(bright(kOnBlack));
    put(17, 22, "           1995 VERSION 3.0          ");
    put(19, 22, "   COURSE MATERIALS FOR HOME STUDY   ");
    put(24, 29, " Press any key to start ");
    move(24, 0);
    refresh();
    getch();
}

void put_clock(int row, int col, const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    if (std::strftime(text, sizeof text, format, &local) > 0) put(row, col, text);
}

// The layout cemenu works out from its entries, for these eleven.
constexpr int kLeft = 17, kRight = 63, kTextCol = 20, kPromptRow = 20, kEchoCol = 57;
constexpr int kMessageRow = 22, kMessageCol = 23;
const char kPrompt[] = " A  B  C  D  E  F  G  H  I  J  Q  -> ";

void main_screen() {
    bkgdset(COLOR_PAIR(kOnWhite));
    attrset(COLOR_PAIR(kOnWhite));
    erase();
    attrset(bright(kBlueBar));
    mvhline(0, 0, ' ', COLS);
    mvhline(1, 0, ' ', COLS);
    mvhline(22, 0, ' ', COLS);
    put_clock(2, 70, "%m/%d/%Y");
    put_clock(2, 2, "%H:%M:%S");
    put(23, 23, "ONLY TAKE 1 OF THE 3 TESTS TO PASS!");
    put(2, 27, "VEL-DOR CE  - 1995 Version 3.0");
    attrset(COLOR_PAIR(kOnWhite));
    frame(kLeft, kRight, 3, kCount + 10);
    for (int i = 0; i < kCount; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%c)%s", kEntries[i][0], kEntries[i] + 1);
        put(i + 7, kTextCol, line);
    }
    put(4, 38, "Menu");
    mvhline_set(4, kTextCol - 1, WACS_HLINE, 40);
    mvhline_set(kCount + 6, kTextCol - 1, WACS_HLINE, 40);
    put(kPromptRow, kTextCol, kPrompt);
}

// The entry a key picks, from 0; -1 for none.
int entry_of(int key) {
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    for (int i = 0; i < kCount; ++i) {
        if (kEntries[i][0] == key) return i;
    }
    return -1;
}

// Waits for a letter, echoes it and asks for confirmation; the entry
// confirmed with Enter.
int choose() {
    for (;;) {
        move(kPromptRow - 1, kEchoCol - 1);
        curs_set(1);
        int picked = -1;
        while ((picked = entry_of(getch())) < 0) beep();
        const char letter[] = {kEntries[picked][0], '\0'};
        put(kPromptRow, kEchoCol, letter);
        curs_set(0);
        put(kMessageRow, kMessageCol, "<Enter> to confirm; <Esc> to redo.");
        refresh();
        int key;
        while ((key = getch()) != '\r' && key != '\n' && key != 27) beep();
        if (key != 27) return picked;
        put(kMessageRow, kMessageCol, "                                   ");
        put(kPromptRow, kEchoCol, " ");
    }
}

}  // namespace

int main() {
    // ncursesw needs the character set only: the other categories would
    // load files it never reads.
    std::setlocale(LC_CTYPE, "");
    set_escdelay(kEscapeDelayMs);
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Screens this small are never worth leaving half painted for a key
    // typed ahead; the check would cost a poll() a few lines.
    typeahead(-1);
    set_up_colours();
    title();
    for (;;) {
        main_screen();
        const int choice = choose();
        if (choice == kCount - 1) break;
    }
    endwin();
    return 0;
}
