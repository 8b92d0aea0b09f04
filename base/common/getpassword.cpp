// Password input from the terminal without echo.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelsys.h"

int ZES_get_password(char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return -1;
    std::fflush(stdout);
    struct termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0) {
            int n = 0;
            bool quit = false;
            while (n < size) {
                char c;
                ssize_t r = read(STDIN_FILENO, &c, 1);
                if (r <= 0)
                    break;
                buffer[n++] = c;
                if (c == 3) {
                    quit = true;
                    break;
                }
                if (c == '\n' || c == '\r')
                    break;
            }
            if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved) != 0) {
                std::memset(buffer, 0, static_cast<size_t>(size));
                std::fprintf(stderr, "Couldn't reset console mode\n");
                return -1;
            }
            if (quit) {
                std::memset(buffer, 0, static_cast<size_t>(size));
                std::fputs("\nQuit\n", stdout);
                std::fflush(stdout);
                std::exit(1);
            }
            if (n == 0) {
                buffer[0] = '\0';
                return 0;
            }
            buffer[n - 1] = '\0';
            return n;
        }
    }
    if (std::fgets(buffer, size, stdin) == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    size_t len = std::strlen(buffer);
    if (len > 0 && buffer[len - 1] == '\n')
        buffer[--len] = '\0';
    return static_cast<int>(len);
}
