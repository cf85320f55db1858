#include "import/shared_no_op.h"

unsigned int CfmSharedNoOp()
{
    return 0;
}
