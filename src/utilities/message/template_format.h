#pragma once
#include <cstdint>

// Expands the message template of code: %I% integers, %F% %E% %G% reals,
// %A% string fields, %V% command-language string variables, each with an
// optional width and precision ("%F8.2%"), "%%" for a percent sign. A null
// argument array prints "NO_DATA" for its directives.
// The output gets at most length characters, blank-padded, no terminator;
// the result is the full length of the expanded text, 0 when the template
// buffer could not be allocated.
int32_t msgfmtstringfc(int32_t code, const int32_t* integers, const float* reals, const char* strings,
                       int32_t fieldWidth, int32_t length, char* output);

// Provided by the command-language interpreter: for a STRING variable the
// maximum length, the number of elements from index on and the address of
// the element's text; all zero for any other variable.
extern "C" void smsymbstrarray(void* variable, int32_t index, int32_t* length, int32_t* count, char** data);
