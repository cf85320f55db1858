#include "utilities/sys/terminate.h"

#include <cstdio>
#include <cstdlib>

void utlterminate(int exitCode)
{
    std::fflush(nullptr);
    std::exit(exitCode);
}

void utlabort()
{
    std::fflush(nullptr);
    std::abort();
}
