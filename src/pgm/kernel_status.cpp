// The status hooks: they report nothing and change no code.
#include "pgm/kernel_status.h"

#include "platform/kernel/kernel.h"

extern "C" {

int32_t EdsPsCheckStatus(int32_t ifail)
{
    return ifail;
}

int32_t SgmPkErrorAskLast(int32_t code)
{
    PK_ERROR_code_t last = 0;
    const char* function = nullptr;
    PK_ERROR_ask_last(&last, &function);
    return code;
}

} // extern "C"

void edsPsSetInterfaceParameter(int param, int value)
{
    double real = 0.0;
    int ifail = 0;
    SEINTP(&param, &value, &real, &ifail);
    EdsPsCheckStatus(ifail);
}
