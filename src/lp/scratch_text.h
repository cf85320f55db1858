#pragma once
// The terminated scratch copies of the by-reference entries' blank-padded
// texts, taken from memory application 5.
#include "utilities/memory/tracked_alloc.h"

#include <cstdint>

class LpScratchText {
public:
    // room characters and a terminator, empty; text() is null when memory
    // runs out.
    explicit LpScratchText(int32_t room)
        : text_(static_cast<char*>(
              MemAlloc(kApplication, static_cast<uint64_t>(room < 0 ? 0 : room) + 1, __FILE__, __LINE__)))
    {
        if (text_)
            text_[0] = '\0';
    }
    ~LpScratchText() { MemFree(kApplication, text_, __FILE__, __LINE__); }
    LpScratchText(const LpScratchText&) = delete;
    LpScratchText& operator=(const LpScratchText&) = delete;
    char* text() const { return text_; }

private:
    static constexpr int32_t kApplication = 5;
    char* text_;
};
