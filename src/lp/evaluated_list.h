#pragma once
// One pick list evaluated from text that is the caller's data, released on
// every way out. Nothing in the text is expanded as a command.
#include "feak7/picklist.h"

#include <algorithm>
#include <cstdint>
#include <string>

class LpEvaluatedList {
public:
    LpEvaluatedList(const std::string& text, int32_t mode) : status_(LpBltEvalPlain(text.c_str(), mode, &handle_)) {}
    ~LpEvaluatedList()
    {
        if (handle_ != 0) LpBltEvalCleanup(handle_);
    }
    LpEvaluatedList(const LpEvaluatedList&) = delete;
    LpEvaluatedList& operator=(const LpEvaluatedList&) = delete;
    int32_t status() const { return status_; }
    int32_t handle() const { return handle_; }
    // The number of items; false when it cannot be counted.
    bool count(int32_t* n) const
    {
        const int32_t st = LpBltSublistCount(handle_, kAllTypes, n);
        if (st == kEmptyList) *n = 0;
        return st == 0 || st == kEmptyList;
    }
    // The current item's text, trailing blanks dropped.
    bool text(std::string& out) const
    {
        char buffer[kBufferChars + 1] = {};
        int32_t length = 0;
        if (LpBltSublistAttributeGetString(handle_, kTextAttribute, kBufferChars, buffer, &length) != 0) return false;
        out.assign(buffer, std::clamp(length, 0, kBufferChars));
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return true;
    }

private:
    static constexpr int32_t kAllTypes = -1;
    static constexpr int32_t kEmptyList = 14000004;
    static constexpr int32_t kTextAttribute = 29;
    static constexpr int32_t kBufferChars = 256;
    int32_t handle_ = 0;
    int32_t status_;
};
