#pragma once
#include <cstdint>

// Conversions between blank-padded fixed-length buffers (the by-reference
// code's texts) and terminated texts.

// Terminates a blank-padded buffer of length bytes after its last non-blank
// among the first length - 1 characters, so that the terminator always fits.
void msgfixnull(int32_t length, char* buffer);
// Fills with blanks from the first NUL up to length.
void stringblankpad(char* buffer, int32_t length);
// Turns trailing blanks into NULs; returns the index of the last non-blank,
// -1 when all blank.
int32_t stringtrimblanks(char* buffer, int32_t length);
// Copies at most n characters, stops at a NUL and always terminates
// (destination holds n + 1 bytes).
void stringcopyn(char* destination, const char* source, int32_t n);

// Source copied into buffer, rest of length blank-filled, no terminator; a
// length of 0 or less makes it a plain terminated copy.
void utlCStrToFStr(int32_t length, const char* source, char* buffer);
// First min(a, b) characters of a blank-padded source, trailing blanks
// removed, terminated.
void utlFStrToCStr(int32_t lengthA, int32_t lengthB, const char* source, char* target);
// Removes every trailing occurrence of c.
void UtilStrStripTrailing(char* text, char c);
