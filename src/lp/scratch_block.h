#pragma once
// Zeroed blocks of one memory application that go back with their owner:
// the scratch texts of the by-reference entries (application 5) and the
// work arrays of the processor (application 11).
#include "utilities/memory/tracked_alloc.h"

#include <cstdint>
#include <cstring>

class LpScratchBlock {
public:
    // data() is null when memory runs out.
    LpScratchBlock(int32_t application, uint64_t bytes)
        : application_(application), data_(MemAlloc(application, bytes, __FILE__, __LINE__))
    {
        if (data_)
            std::memset(data_, 0, bytes);
    }
    ~LpScratchBlock() { MemFree(application_, data_, __FILE__, __LINE__); }
    LpScratchBlock(const LpScratchBlock&) = delete;
    LpScratchBlock& operator=(const LpScratchBlock&) = delete;

    void* data() const { return data_; }
    char* text() const { return static_cast<char*>(data_); }
    int32_t* words() const { return static_cast<int32_t*>(data_); }

private:
    int32_t application_;
    void* data_;
};

// A terminated scratch text of room characters, empty.
class LpScratchText : public LpScratchBlock {
public:
    explicit LpScratchText(int32_t room) : LpScratchBlock(5, static_cast<uint64_t>(room < 0 ? 0 : room) + 1) {}
};
