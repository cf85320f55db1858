#pragma once
#include <cstdint>

// Status codes: 0 success, else application x 1000000 + detail; each is a
// message number. Numbers below 1000000 are texts of the reporting layer.

// msggetstring with the special numbers: -1 reads 10011, 0 reads 10013,
// 1 to 10000 are system error numbers.
int32_t msggetstringf(int32_t number, int32_t length, char* buffer);
int32_t msggetstringf_ref(const int32_t* number, char* buffer, const int32_t* length);

// code / 1000000 x 1000000, truncating.
int32_t msggetapplication(int32_t code);
int32_t MSG_APP_BASE(const int32_t* code);
// The same for by-reference callers of the memory layer's name.
extern "C" int32_t MEM_CODE_CLASS(const int32_t* status);

// The word of a message type, terminated within length; returns its length.
int32_t msggetmtype(int32_t type, int32_t length, char* buffer);
// The header line of a message, terminated within length; returns its length.
int32_t msggetheader(int32_t code, int32_t type, int32_t applicationBase, int32_t length, char* buffer);
// msggetstringf into 80 characters, terminated after the text (buffer of 81).
int32_t msggetcstring(int32_t number, char* buffer);

// The standard library's text for an error number, at most length characters
// and a terminator.
void SysErrnoText(int32_t error, int32_t length, char* buffer);

// Last system error: status, system error number and a name (cut to 255).
void msgsetlast(int32_t code, int32_t value, const char* text);
void msggetlast(int32_t* code, int32_t* value, const char** text);
