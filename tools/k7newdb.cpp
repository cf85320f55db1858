// k7newdb FILE: writes a new, empty model database from the template
// description. An existing FILE is left as it is. Exit 0; 1 when it is not
// made; 2 on wrong arguments; 4 when the run ran out of memory (FILE is not
// made).
#include <cstdio>
#include <new>

#include "db/template/template_database.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: k7newdb FILE\n");
        return 2;
    }
    int32_t status = kTemplateNoMemory;
    try {
        status = DbCreateFromTemplate(argv[1]);
    } catch (const std::bad_alloc&) {
    }
    if (status == kTemplateNoMemory) {
        std::fprintf(stderr, "k7newdb: the run ran out of memory; %s is not made\n", argv[1]);
        return 4;
    }
    if (status != 0) {
        std::fprintf(stderr, "k7newdb: %s not created (status %d)\n", argv[1], status);
        return 1;
    }
    return 0;
}
