// k7kcl SCRIPT: runs a command-language script. Messages and user-interface
// lines go to standard output, errors to standard error. Exit 0, 1 when an
// error was reported, 2 when the script cannot be opened.
#include <cstdio>

#include "feak7/kcl.h"
#include "messages_beside.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: k7kcl SCRIPT\n");
        return 2;
    }
    tools::UseMessagesBesideProgram();
    if (smstartup() != 0) {
        std::fprintf(stderr, "k7kcl: the interpreter cannot start\n");
        return 2;
    }
    if (sminputfile(argv[1], 1) != 1) {
        std::fprintf(stderr, "k7kcl: %s cannot be opened\n", argv[1]);
        return 2;
    }
    return smrunall() > 0 ? 1 : 0;
}
