#pragma once
#include <cstdint>

// Small text helpers of the by-reference code (blank-padded buffers with an
// explicit length, every argument by address) and of the command language.

void STR_UPPER(char* buffer, const int32_t* length);
int32_t STR_LOWER(char* buffer, const int32_t* length);
// Moves the text over its leading blanks; returns the length without leading
// and trailing blanks (0 for an all-blank buffer).
int32_t STR_LEFT_JUSTIFY(char* buffer, const int32_t* length);
int32_t STR_LENGTH(const char* text);
// Status 1: a stray character was skipped; 2: the value exceeds 2147483647.
int32_t STR_TO_INT(const char* text, const int32_t* length, int32_t* status);

// 1 when word, ignoring case, begins keyword and has at least n characters.
int32_t stringabbrev(const char* word, const char* keyword, int32_t n);
