#pragma once
// The report of a failed call in the Load/BC routines, names as plain
// texts: the status text first when show is set.
#include <cstdint>

void LbcReportCall(int32_t show, const char* callee, const char* caller, int32_t status);
