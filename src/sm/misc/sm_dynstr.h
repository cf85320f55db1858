#pragma once
#include "sm/sm_types.h"

// Growable texts, the expansion of backquoted expressions in a text, and the
// storage of VIRTUAL strings and arrays.

extern "C" {

void smdynstrinit(SmDynString* string);
// Appends count bytes; the buffer grows in steps of 256 bytes. An allocation
// failure reports 7000065, empties the string and latches the failure.
void smdynstrappend(SmDynString* string, int32_t count, const char* bytes);
void smdynstrappendcstr(SmDynString* string, const char* text);
// Trims the buffer to the text (kept as it is when that fails).
void smdynstrshrink(SmDynString* string);
void smdynstrreset(SmDynString* string);
// Frees a text handed out by the interpreter (an expansion result).
void smdynstrfree(char* buffer);

// A new text (free it with smdynstrfree) in which each backquoted expression
// is replaced by its value's text and each doubled backquote by one; null
// when a backquote is not closed, an expression cannot be evaluated or
// memory runs out.
char* smexpanddynamic(const char* text);

// Storage for strings of length characters in a virtual string variable (and
// every element of a virtual string array): 0; 7000126 for a length outside 1
// to 16777215; 7000127 when the holder is not a virtual string; the byte
// count when the storage cannot be had.
int32_t smvirtstr(SmValue* value, int32_t length, int32_t keep);
int32_t smvirtstralloc(SmValue* value, int32_t length);
// Frees a virtual string's storage, leaving an empty string unless release:
// 0 or 7000127.
int32_t smvirtstrfree(SmValue* value, int32_t release);
// Empties a virtual array: 0 or 7000130.
int32_t smvirtual(SmValue* value, int32_t release);

// Runs one backquoted expression (length characters at text) as the line
// " sys_expand_dynamic_add(text)", which appends its value's text to the
// expansion buffer. 0 when it ran; non-zero after the failure has been
// reported (text that is not one expression runs nothing).
int32_t smexpandexpression(const char* text, int32_t length);
}

constexpr int32_t SmVirtualLengthMax = 0xFFFFFF;
