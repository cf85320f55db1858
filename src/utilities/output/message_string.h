#pragma once
#include <cstdint>

// The message display's text without showing it: as a string handed out
// line by line, or written onto a text channel.

// Builds the message (header line first, except for types 1 and 2) into a
// buffer kept for the process and hands out its first line: at most length
// characters into output (length bytes: zero-filled behind the line, not
// terminated when the line fills it), trailing blanks cut. Result: the
// number of characters still to come. Strings that cannot be packed give an
// empty output and 0.
int32_t msgtostringc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                     int32_t count, const char* const* strings, int32_t length, char* output);
int32_t msgtostringfc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints,
                      const float* reals, const char* strings, int32_t fieldWidth, int32_t length, char* output);

// The next line of the last message built, broken at white space to fit
// length characters; the number of characters still to come after it.
int32_t msgnextline(int32_t length, char* output);

// The message written line by line onto a text channel, lines of width
// characters at most (capped at 200), each beginning with "*" except for
// types 1 and 2. Always 2.
int32_t msgtotextc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                   int32_t count, const char* const* strings, int32_t width, int32_t channel);
int32_t msgtotextfc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                    const char* strings, int32_t fieldWidth, int32_t width, int32_t channel);

// Forgets the last message built (tests).
void msgresetstring();
