// k7newdb FILE: writes a new, empty model database from the template
// description. An existing FILE is left as it is.
#include <cstdio>

#include "db/template/template_database.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: k7newdb FILE\n");
        return 2;
    }
    const int status = DbCreateFromTemplate(argv[1]);
    if (status != 0) {
        std::fprintf(stderr, "k7newdb: %s not created (status %d)\n", argv[1], status);
        return 1;
    }
    return 0;
}
