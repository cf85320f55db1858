#pragma once
#include <cstdint>

// Value of an environment variable, at most length - 1 characters and
// terminated; 0, or 8108001 with an empty buffer when it is not set.
int32_t sysgetenv(const char* name, int32_t length, char* buffer);
