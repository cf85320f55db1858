/*
 * Answers both polls with 1, so the loops asking them run on.
 */
#include "utilities/app/interrupt_poll.h"

int32_t NoOpReturnOne()
{
    return 1;
}

extern "C" {

int32_t APP_CHECK_CONTINUE()
{
    return NoOpReturnOne();
}

int32_t AppAlwaysTrue2()
{
    return NoOpReturnOne();
}

} // extern "C"
