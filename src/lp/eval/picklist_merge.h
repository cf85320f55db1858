#pragma once
// The list operations on parsed pick lists (Enumerate, Normalize, Add,
// Delete) and the merge behind the last three: picked entities compressed
// into id ranges of one class, sorted sets of ranges walked in step to form
// their union or difference, and the result written back as keyword and
// range atoms.
#include "feak7/picklist.h"

#include <cstdint>

extern "C" {

// One picked entity. Entities of one class (all fields but id) share ranges.
typedef struct LpMergeEntity {
    int32_t column; // 3 geometric, 4 finite-element
    int32_t kind;
    int32_t id;
    int32_t sub1;
    int32_t sub2;
    int32_t sub3;
    int32_t side;
} LpMergeEntity;

// A run first, first + step, ..., last of one class, linked into a chain.
typedef struct LpMergeRange {
    struct LpMergeRange* next;
    struct LpMergeRange* previous;
    int32_t column;
    int32_t kind;
    int32_t first;
    int32_t last;
    int32_t step;
    int32_t sub1;
    int32_t sub2;
    int32_t sub3;
    int32_t side;
} LpMergeRange;

// A sorted, compacted set of ranges with its reading cursor.
typedef struct LpMergeSet LpMergeSet;

// Walks two sets and leaves the combined chain in the run builder.
typedef int32_t (*LpMergeRule)(LpMergeSet* a, LpMergeSet* b);

// args is (operand Operation): the operation word of keyword column 10 on
// the operand. *result starts as the empty list.
int32_t LpaEvalPicklist(LpContext* context, LpNode* args, LpNode** result);
// One (kind value) item per item of list, with a curve's Side and a
// surface's u, v and Side sublists.
int32_t LpaEvalPicklistEnumerate(LpContext* context, LpNode* list, LpNode** result);
// The union, or the first group less the others, of a list of groups.
int32_t LpaEvalPicklistAdd(LpContext* context, LpNode* groups, LpNode** result);
int32_t LpaEvalPicklistDelete(LpContext* context, LpNode* groups, LpNode** result);
// *result becomes a one-element list holding the flat output list.
int32_t LpEvalMerge(LpContext* context, LpNode* groups, LpNode** result, LpMergeRule rule);
int32_t LpMergeUnion(LpMergeSet* a, LpMergeSet* b);
int32_t LpMergeDifference(LpMergeSet* a, LpMergeSet* b);

} // extern "C"
