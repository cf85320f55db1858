#pragma once
#include <cstddef>
#include <cstdint>

// Standard-heap requests of the bookkeeping structures (the block registry
// and its records, picket-mode blocks, hash tables and their node slabs).
// They cannot go through the tracked allocator, which uses them itself.
// Tests can make one of the next requests fail to reach the failure paths.
void* rawheapalloc(std::size_t size);
void* rawheaprealloc(void* block, std::size_t size);
void rawheapfree(void* block);

// The n-th next rawheapalloc or rawheaprealloc fails (1: the next one);
// 0 or less disarms.
void rawheapfailafter(int32_t n);
