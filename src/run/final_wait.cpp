#include "run/final_wait.h"

#include <cctype>
#include <cstdio>

void WaitForKey(bool wait) {
    std::fputs(" type any key and press return ?\n", stdout);
    std::fflush(stdout);
    if (!wait) return;
    std::FILE* terminal = std::fopen("/dev/tty", "r");
    if (terminal == nullptr) return;
    // One word: blanks and line ends before it are skipped, its characters read and dropped however many.
    int c = 0;
    while ((c = std::fgetc(terminal)) != EOF && std::isspace(c)) {
    }
    while (c != EOF && !std::isspace(c)) c = std::fgetc(terminal);
    std::fclose(terminal);
}
