// Stand-in for the evaluation of a backquoted expression, owned by the
// compile driver: until it is built no expression can be evaluated.
#include "sm/misc/sm_dynstr.h"

extern "C" [[gnu::weak]] int32_t smexpandexpression(const char*, int32_t)
{
    return 1;
}
