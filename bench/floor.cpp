// The floor for "start to first screen": what every full-screen program
// must do before its first screen (the locale, the terminal's entry, the
// tty's raw mode), then the screen's bytes in one write(). Then it waits
// for the hang-up: the terminal's answers to the questions among those
// bytes come back as input and must not end it.
//
// usage: cemenu_floor FILE   (FILE holds the bytes of the screen)
#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static char screen[1 << 16];
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 2;
    const ssize_t n = read(fd, screen, sizeof screen);
    close(fd);
    if (n <= 0) return 2;
    std::setlocale(LC_CTYPE, "");  // as cemenu: only the character set matters
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return 3;
    // Raw as cemenu's: without it the tty would turn each line feed into
    // CR LF, and the terminal would get other bytes than cemenu sent.
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return 3;
    cfmakeraw(&mode);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) return 3;
    if (write(STDOUT_FILENO, screen, static_cast<std::size_t>(n)) != n) return 4;
    char input[256];
    while (read(STDIN_FILENO, input, sizeof input) > 0) {
    }
    return 0;
}
