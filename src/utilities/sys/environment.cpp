/*
 * Looks up an environment variable and copies its value, cut to fit, into the caller's buffer.
 */
#include "utilities/sys/environment.h"

#include "utilities/strings/padded_text.h"

#include <cstdlib>

int32_t sysgetenv(const char* name, int32_t length, char* buffer)
{
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    // With no usable buffer, the status still tells whether the variable is set.
    if (length <= 0 || buffer == nullptr)
        return value != nullptr ? 0 : 8108001;
    stringcopyn(buffer, value, length - 1);
    return value != nullptr ? 0 : 8108001;
}
