#pragma once
#include "sm/sm_types.h"

#include <string>

// Listings of byte code: the function dump and the opcode trace.

// The line of the instruction at offset (code of size bytes); the offset of
// the next instruction.
int32_t smlistinstruction(const uint8_t* code, int32_t size, int32_t offset, std::string* line);

extern "C" {
// One instruction about to run, through the trace output; operand points at
// its whole operand.
void smdebugopcode(int32_t offset, int32_t opcode, const uint8_t* operand);
// The function's variables and every instruction, through the trace output.
void smdebugdump(SmFunction* function);
}
