/*
 * Gives one fixed zero answer, directly or through a variadic C entry.
 */
#include "import/shared_no_op.h"

unsigned int CfmSharedNoOp()
{
    return 0;
}

int NoOpReturnZero(...)
{
    return static_cast<int>(CfmSharedNoOp());
}
