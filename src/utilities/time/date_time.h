#pragma once
#include <cstdint>

// Time stamps travel as the fourteen digits YYYYMMDDhhmmss.

// The local time as fourteen digits, no terminator.
void utldateandtime(char* buffer);
// "14-Jul-26 09:05:07" from a stamp; the buffer holds 19 bytes.
void datetimestring(const char* stamp, char* buffer);
// Date as "July      14, 2026" (18 characters), time as "hh:mm:ss"
// (8 characters), both blank-padded, not terminated.
void STR_DATE_TIME(char* date, char* time, int32_t* status);
// Local wall-clock time of day.
int32_t utltimeofdayms();
float waltim(float* seconds);
