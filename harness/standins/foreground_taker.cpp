// Stands in for a shell that a viewer started: a process in a group of its
// own that takes the terminal's foreground and keeps it, with modes of its
// own (no echo, no line editing). Writes its pid to the file named by its
// argument, then waits for its child forever.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const pid_t shell = fork();
    if (shell == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);  // as a job-control shell does
        // Standard input is the document's pipe: the terminal is /dev/tty.
        const int tty = open("/dev/tty", O_RDWR);
        if (tty < 0 || tcsetpgrp(tty, getpgrp()) != 0) return 3;
        struct termios modes {};
        tcgetattr(tty, &modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        if (tcsetattr(tty, TCSANOW, &modes) != 0) return 4;
        if (FILE* f = std::fopen(argv[1], "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
        for (;;) pause();
    }
    waitpid(shell, nullptr, 0);
    return 0;
}
