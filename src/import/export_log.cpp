#include "import/export_log.h"

#include <ostream>

int32_t ImportCount(int32_t count, const char* where, const char* what, CMessage& log)
{
    if (count >= 0)
        return count;
    log << "ERROR - " << where << " - : " << std::endl;
    log << "Count of " << what << " = " << count << " is negative; taken as 0." << std::endl;
    return 0;
}

void LogCallFailure(CMessage& log, const char* call, int32_t status)
{
    if (status != 0)
        log << " " << call << " Failed with Code \t" << status << std::endl;
}
