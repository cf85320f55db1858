#include "sm/execute/sm_opcodes.h"

#include <vector>

// Byte code read from a file is checked once before it may run: the run loop
// trusts that what it decodes lies inside the function.

namespace {

bool isJump(uint8_t op)
{
    switch (op) {
    case SmOprBreak:
    case SmOprContinue:
    case SmOprCase:
    case SmOprEndCase:
    case SmOprIfThen:
    case SmOprElseIfThen:
    case SmOprEndThen:
    case SmOprFor:
    case SmOprEndFor:
    case SmOprList:
    case SmOprListNext:
    case SmOprEndList:
    case SmOprUntil:
    case SmOprEndRepeat:
    case SmOprWhile:
    case SmOprEndWhile: return true;
    default: return false;
    }
}

} // namespace

int32_t smfunccheckcode(const SmFunction* f)
{
    const int32_t size = f->codeSize;
    const uint8_t* code = f->code;
    if (size < 0 || (size > 0 && !code))
        return 0;
    std::vector<bool> starts(static_cast<size_t>(size) + 1, false);
    starts[static_cast<size_t>(size)] = true;
    int32_t instructions = 0;
    for (int32_t at = 0; at < size; ++instructions) {
        const int32_t length = sminstructionlength(code, size, at);
        if (length == 0)
            return 0;
        starts[static_cast<size_t>(at)] = true;
        at += length;
    }
    // Every block is opened by an instruction of its own; the count sizes
    // each call's frame.
    if (f->controlBlocks < 0 || f->controlBlocks > instructions)
        return 0;
    auto landing = [&](int64_t target) { return target >= 0 && target <= size && starts[static_cast<size_t>(target)]; };
    for (int32_t at = 0; at < size; at += sminstructionlength(code, size, at)) {
        const uint8_t op = code[at];
        const uint8_t* operand = code + at + 1;
        switch (op) {
        case SmOprPushId:
        case SmOprForEqual:
        case SmOprListInit: {
            const int32_t slot = smreadint16(operand);
            if (slot < 0 || slot >= f->varCount)
                return 0;
            continue;
        }
        case SmOprPushIdByte:
            if (*operand >= f->varCount)
                return 0;
            continue;
        default: break;
        }
        if (!isJump(op))
            continue;
        const int64_t target = smreadint32(operand);
        if (!landing(target))
            return 0;
        // Where the run loop goes on after the instruction the jump names.
        switch (op) {
        case SmOprFor:
        case SmOprWhile:
        case SmOprList:
            if (!landing(target + 5))
                return 0;
            break;
        case SmOprEndCase:
            if (!landing(target + 1))
                return 0;
            break;
        case SmOprBreak:
            if (target < size && code[target] != SmOprEndSwitch && code[target] != SmOprEndRepeat &&
                !landing(target + 5))
                return 0;
            break;
        default: break;
        }
    }
    return 1;
}
