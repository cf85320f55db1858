#pragma once
#include <cstdint>

// Tracked heap: every block names the application that owns it and the
// caller's source position.
void* MemAlloc(int32_t application, uint64_t size, const char* file, int32_t line);
void* MemReAlloc(int32_t application, void* block, uint64_t size, const char* file, int32_t line);
void MemFree(int32_t application, void* block, const char* file, int32_t line);
