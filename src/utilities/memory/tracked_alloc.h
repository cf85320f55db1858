#pragma once
#include <cstdint>

// Tracked heap: every block names the application that owns it (0 to 29;
// other numbers count as 0) and the caller's source position. With the
// debug settings off these are the standard heap plus a report of zero-byte
// requests (served as one byte) and an out-of-memory text.
void* MemAlloc(int32_t application, uint64_t size, const char* file, int32_t line);
// A null block allocates. On null the old block is still the caller's.
void* MemReAlloc(int32_t application, void* block, uint64_t size, const char* file, int32_t line);
// A null block is ignored.
void MemFree(int32_t application, void* block, const char* file, int32_t line);

// 1 when picket mode is off, no block was registered yet, or every live
// block's pickets are intact; 0 after reporting at least one damaged block.
int32_t MemCheckPickets();
// The heap check run beside MemCheckPickets by the memory verification; the
// standard heap offers none, so it always succeeds (1).
int32_t MemCheckHeap();

// Kind 1: max(size, 8) bytes rounded up to a multiple of 8 (application 15)
// into *block; 0, or 1 with *block null when none could be had. Kind 2: frees
// *block when not null and clears it; 0. Other kinds: 2, nothing changed.
int32_t MemGet(int32_t kind, int32_t size, void** block);

// Debug settings. The system runs with these defaults; a host, a debugger or
// a test changes them through memdebugsettings() before it allocates.
struct MemDebugSettings {
    bool picketMode = false;          // guard bytes, block registry, reports
    bool checkAllOnEveryCall = false; // picket mode: MemCheckPickets on every call
    int32_t traceApplication = 0;     // picket mode: trace this application, -1 all
    int32_t picketLength = 0;         // bytes per picket, 1 to 73; 0 means 16
    bool recordFileNames = true;      // block records keep the caller's file name
    bool outOfMemoryText = true;      // print the out-of-memory text on failure
    bool statistics = false;          // keep the per-application counters
};
MemDebugSettings& memdebugsettings();

constexpr int32_t MEM_APPLICATION_COUNT = 30;

// Per-application counters. Ordinary blocks count with their gross size;
// no block of this heap counts as "other".
struct MemStatistics {
    const char* name;
    double bytesAllocated;
    double blocksAllocated;
    double otherBlocksAllocated;
    double bytesFreed;
    double blocksFreed;
    double otherBlocksFreed;
    double reallocations;
    double bytesHeld;
    double peakBytesHeld;
};
// The row of the application (row 0 for a number outside 0 to 29).
const MemStatistics& memstatistics(int32_t application);

// For tests: settings back to their defaults, counters and the serial number
// zeroed, the block registry dropped. Free every picket-mode block first:
// blocks still registered are left to the heap.
void memresetfortests();
