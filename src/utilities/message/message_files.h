#pragma once
#include <cstdint>

// Message texts from the binary message database, with the plain-text user
// message file behind it.

// Text of number into buffer, blank-padded to length, not terminated.
// Result: the full text length (may exceed length), or 0 when no text was
// found; the buffer then holds an explanation.
int32_t msggetstring(int32_t number, int32_t length, char* buffer);

// Closes both files and forgets the directory, so that the next lookup opens
// them again (tests point the environment at other files).
void msgresetfiles();
