// Splicing lists and finding the attribute sublists of an entity item.
#include "lp/main/lp_state.h"

#include <cstring>

namespace {

// Also returned when either list pointer is null.
constexpr int32_t kAppendToAtom = 14000016;
constexpr int32_t kAppendNoNil = 14000017;
constexpr int32_t kNoTagAndAttribute = 14000051;
constexpr int32_t kNoTag = 14000052;
constexpr int32_t kNoAttribute = 14000053;

bool isCell(const LpNode* node)
{
    return node && node->tag == LP_TAG_CELL;
}

// The first sublist among the elements after the first whose first element
// is a string atom reading exactly text; null when there is none.
LpNode* findSublist(const char* text, LpNode* list)
{
    // With the list (A (B 1) (C 2)) the search for "C" skips A, passes (B 1) and returns (C 2).
    // The element returned belongs to the list and is not a copy.
    if (!isCell(list) || !text)
        return nullptr;
    for (LpNode* cell = list->next; isCell(cell); cell = cell->next) {
        auto* element = static_cast<LpNode*>(cell->value);
        // Plain atoms among the elements are passed over.
        if (!isCell(element))
            continue;
        auto* tag = static_cast<LpNode*>(element->value);
        if (tag && tag->tag == LP_TAG_ATOM && tag->type == LP_STRING &&
            std::strcmp(static_cast<const char*>(tag->value), text) == 0)
            return element;
    }
    return nullptr;
}

} // namespace

// Links q onto the end of p without copying it, so both names share the cells of q afterwards. The
// walk to the end makes the cost grow with p; LpaEXTEND avoids that by keeping the tail.
extern "C" int32_t LpaAPPEND(LpContext* context, LpNode* p, LpNode* q)
{
    if (!p || !q)
        return kAppendToAtom;
    if (p->tag == LP_TAG_ATOM) {
        // An empty p has no cell to link from, so the first node of q is copied over it, and those
        // who hold p see the list. Any other atom is refused.
        if (p->type != LP_NIL)
            return kAppendToAtom;
        *p = *q;
        return 0;
    }
    LpNode* last = p;
    while (isCell(last->next))
        last = last->next;
    LpNode* end = last->next;
    // A chain that ends in null or in another atom is not a closed list and is left unchanged.
    if (!end || end->type != LP_NIL)
        return kAppendNoNil;
    LpaReturnHeapSpace(context, end);
    last->next = q;
    return 0;
}

// Writes the chain into the link that cursor.tail addresses, replacing the nil there, without
// walking what came before. The tail must therefore be set before the first call, as LpaEvalToken
// does. A chain that is not a cell adds nothing and counts as success.
extern "C" int32_t LpaEXTEND(LpContext* context, LpNode* chain)
{
    if (!isCell(chain))
        return 0;
    *context->cursor.tail = chain;
    LpNode* last = chain;
    while (isCell(last->next))
        last = last->next;
    // The tail now addresses the link that holds this chain's end, ready to be overwritten by the
    // next call.
    context->cursor.tail = &last->next;
    return 0;
}

// Hands out the tag atom itself, while LpaSearchForAttribute hands out what follows it: for (C 2)
// that is C here and the list (2) there.
extern "C" int32_t LpaSearchForTag(LpContext*, const char* text, LpNode* list, LpNode** atom)
{
    LpNode* sublist = findSublist(text, list);
    *atom = sublist ? static_cast<LpNode*>(sublist->value) : nullptr;
    return sublist ? 0 : kNoTag;
}

extern "C" int32_t LpaSearchForAttribute(LpContext*, const char* text, LpNode* list, LpNode** values)
{
    LpNode* sublist = findSublist(text, list);
    *values = sublist ? sublist->next : nullptr;
    return sublist ? 0 : kNoAttribute;
}

extern "C" int32_t LpaSearchForTagAndAttribute(LpContext* context, const char* text, LpNode* list,
                                               LpNode** found)
{
    *found = nullptr;
    LpNode* sublist = findSublist(text, list);
    if (!sublist)
        return kNoTagAndAttribute;
    LpNode* end = nullptr;
    int32_t status = LpaGetNewAtom(context, &end);
    LpNode* cell = nullptr;
    if (status == 0)
        status = LpaGetNewNode(context, &cell);
    if (status != 0)
        return status;
    // The new one-element list refers to the sublist found, so changes to it show in the original.
    cell->value = sublist;
    cell->next = end;
    *found = cell;
    return 0;
}
