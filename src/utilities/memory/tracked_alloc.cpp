#include "utilities/memory/tracked_alloc.h"

#include <cstdio>
#include <cstdlib>

void* MemAlloc(int32_t, uint64_t size, const char* file, int32_t line)
{
    if (size == 0) {
        std::fprintf(stderr, "MemAlloc error, %d byte allocation from %s at line %d\n", 0, file, line);
        size = 1;
    }
    return std::malloc(size);
}

void* MemReAlloc(int32_t, void* block, uint64_t size, const char* file, int32_t line)
{
    if (size == 0) {
        std::fprintf(stderr, "MemReAlloc error, %d byte allocation from %s at line %d\n", 0, file, line);
        size = 1;
    }
    return std::realloc(block, size);
}

void MemFree(int32_t, void* block, const char*, int32_t)
{
    std::free(block);
}
