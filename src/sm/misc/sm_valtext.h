#pragma once
#include "sm/sm_types.h"

// Values and declarations written back as KCL text, and the wrapping of
// long KCL text into continued lines.

constexpr int32_t SmRealTextBytes = 64;

extern "C" {

// Appends the value's text: plain 0 the quoted (source) form, 1 the plain form.
void smsymvalueexpand(SmValue* value, int32_t plain, SmDynString* text);
// Appends the declaration of the variable, under name when one is given.
void smbuilddcl(SmValue* value, const char* name, SmDynString* text);
// The real in the format, with "." added when it has no point and no
// exponent; buffer holds SmRealTextBytes.
void smcvtreal(const char* format, float real, char* buffer);
// Breaks text into lines of at most width characters, each handed to emit.
// Flag 1: each line ends in a newline; flag 2: no prefix on the first line.
void smwrapoutput(const char* text, int32_t width, const char* prefix, int32_t flags, void (*emit)(const char* line));
}
