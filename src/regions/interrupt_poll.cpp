/*
 * Returns the constant 1 and neither reads nor changes state.
 */
#include "regions/interrupt_poll.h"

int32_t NoOpReturnOne()
{
    return 1;
}
