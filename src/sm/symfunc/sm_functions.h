#pragma once
#include "sm/sm_types.h"

// Compiled-function records and the in-memory table of 100 of them.

extern "C" {

// Allocates the variable table (unless compiled against the global table)
// and the code from the sizes in the record. 0, or -1 after reporting 7000065.
int32_t smfuncallocate(SmFunction* function);
void smfuncfree(SmFunction* function);
// Index of a table record free to receive a function, or -1.
int32_t smfuncmakeroom(void);
// 1 when the function runs or a STATIC variable of it holds a string or an array.
int32_t smfuncholdsdata(const SmFunction* function);
// Enters a compiled function into the table (replacing one of the same name
// when replace is set); the copy, or null after a report.
SmFunction* smfunccopy(int32_t replace, const SmFunction* function);
}
