#pragma once
// Failure reports of the by-reference Load/BC routines, after which they
// return -1.
#include <cstdint>

// A failed call: the status's text naming the callee and the caller.
void lbcReportCall(const char* callee, const char* caller, int32_t status);
// No word-pool array for the work: message 26006004.
void lbcReportNoWorkArray();
