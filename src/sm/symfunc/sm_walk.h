#pragma once
#include "sm/sm_state.h"

// The walk from a value record to the record that holds its value, inline
// for the call and return paths; smsymderef and smsymderefwritable are it.

// The argument record at the slot of the current call level, or null.
inline SmValue* smsymargumentrecord(const SmExecState& exec, const SmValue* value)
{
    if (exec.currentLevel < 0 || exec.currentLevel > SmMaxCallLevel)
        return nullptr;
    const SmCallFrame& frame = exec.levels[exec.currentLevel];
    const int32_t slot = value->data.argumentSlot;
    if (!frame.arguments || slot < 0 || slot >= frame.argumentCount)
        return nullptr;
    return &frame.arguments[slot];
}

inline SmValue* smsymargumentrecord(const SmValue* value)
{
    return smsymargumentrecord(smstate().exec, value);
}

// Follows references to the record that holds the value; the writable walk
// stops with null at anything that may not be assigned.
inline SmValue* smsymwalk(SmValue* value, bool writable)
{
    while (value) {
        switch (value->storageClass) {
        case SmClassConstant:
        case SmClassLiteral:
            if (writable)
                return nullptr;
            return value;
        case SmClassGlobal:
        case SmClassClasswide:
        case SmClassStatic:
        case SmClassReference:
            value = value->data.value;
            break;
        case SmClassInput:
            if (writable)
                return nullptr;
            value = smsymargumentrecord(value);
            break;
        case SmClassArgument:
            value = smsymargumentrecord(value);
            break;
        default:
            return value;
        }
    }
    return nullptr;
}

// A call level's argument record (class 18) of an actual argument's holder.
inline void smsymargumentreference(SmValue* holder, SmValue* r)
{
    r->slot = -1;
    r->storageClass = SmClassReference;
    r->dataType = holder->dataType;
    r->name = holder->name;
    r->flags = holder->flags;
    r->stringMax = holder->stringMax;
    r->bounds = holder->bounds;
    r->data.value = holder;
}
