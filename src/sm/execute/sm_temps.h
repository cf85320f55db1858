#pragma once
#include "sm/sm_types.h"

// Storage made while an expression is evaluated is registered here and freed
// in bulk: one list per call level and one process-wide list.

extern "C" {

// Puts block at the head of the list of call level (current - level), or of
// the process-wide list when level is negative.
void smexetempadd(int32_t level, int32_t kind, void* block);
// Every node that registers old registers replacement instead (null when the
// block is gone).
void smexetempfix(void* old, void* replacement);
// Frees every node, and the block of a kind that owns it; the list is left empty.
void smexetempfree(SmTempNode** list);
// The list of the current call level (the process-wide one when nothing
// runs), and the process-wide list.
void smexetempfreelevel(void);
void smexetempfreeglobal(void);
}
