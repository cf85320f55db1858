// Node makers, accessors and the decimal text of an integer.
#include "lp/main/lp_lists.h"
#include "lp/main/lp_state.h"

#include <cstring>

namespace {

// Status when appkeywordtext has no text for the value and column.
constexpr int32_t kNoKeyword = 14000200;

// Takes the node and extra bytes directly behind it in one request. The node starts as a nil atom,
// and the makers below overwrite the fields they need.
int32_t newNode(LpContext* context, int32_t extra, LpNode** node)
{
    *node = nullptr;
    void* space = nullptr;
    const int32_t status = LpGetHeapSpace(context, static_cast<int32_t>(sizeof(LpNode)) + extra, &space);
    if (status != 0)
        return status;
    *node = static_cast<LpNode*>(space);
    **node = LpNode{LP_TAG_ATOM, LP_NIL, nullptr, 0, nullptr};
    return 0;
}

// A null text is stored as an empty string atom.
int32_t newString(LpContext* context, const char* text, LpNode** node)
{
    return lpnewstring(context, text ? text : "", text ? std::strlen(text) : 0, node);
}

// Puts a string atom in front of the list. The caller's list pointer changes only on success, so
// after a failure it still holds the old list.
int32_t consString(const char* text, LpNode** list)
{
    LpContext* context = lpstate().current;
    LpNode* atom = nullptr;
    const int32_t status = newString(context, text, &atom);
    if (status != 0)
        return status;
    LpNode* cell = nullptr;
    const int32_t consed = lpnewcell(context, atom, *list, &cell);
    if (consed != 0)
        return consed;
    *list = cell;
    return 0;
}

} // namespace

int32_t lpnewstring(LpContext* context, const char* text, size_t length, LpNode** node)
{
    // Keeps the node size, the text and its terminator together within an int32_t.
    if (length >= static_cast<size_t>(INT32_MAX) - sizeof(LpNode)) {
        *node = nullptr;
        return LpNoRoom;
    }
    const int32_t status = newNode(context, static_cast<int32_t>(length) + 1, node);
    if (status != 0)
        return status;
    // The copy begins right after the node in the same block, so atom and text share one lifetime
    // and the caller's text may go away.
    char* copy = reinterpret_cast<char*>(*node + 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    (*node)->type = LP_STRING;
    (*node)->value = copy;
    return 0;
}

// The cell points at first and rest without copying them, so lists may share parts.
int32_t lpnewcell(LpContext* context, LpNode* first, LpNode* rest, LpNode** cell)
{
    const int32_t status = newNode(context, 0, cell);
    if (status != 0)
        return status;
    **cell = LpNode{LP_TAG_CELL, LP_PAIR, first, LP_PAIR, rest};
    return 0;
}

// A new atom is nil, which is also what closes a list; callers use it for both.
extern "C" int32_t LpaGetNewAtom(LpContext* context, LpNode** node)
{
    return newNode(context, 0, node);
}

// Both links start as null. The next link must be given a list or a closing nil before the cell is
// used, since LpaAPPEND refuses a chain that ends in null.
extern "C" int32_t LpaGetNewNode(LpContext* context, LpNode** node)
{
    return lpnewcell(context, nullptr, nullptr, node);
}

// Draws on the current context, as do the other makers without a context argument; with none set
// they return LpNoRoom.
extern "C" int32_t LpMakeNil(LpNode** node)
{
    return newNode(lpstate().current, 0, node);
}

extern "C" int32_t LpMakeString(const char* text, LpNode** node)
{
    return newString(lpstate().current, text, node);
}

extern "C" int32_t LpMakeKeyword(int32_t value, int32_t column, LpNode** node)
{
    const char* text = appkeywordtext(value, column);
    // Checked here because newString would turn a null into an empty string and hide the missing
    // keyword.
    if (!text) {
        *node = nullptr;
        return kNoKeyword;
    }
    return newString(lpstate().current, text, node);
}

extern "C" int32_t LpCons(LpNode* first, LpNode* rest, LpNode** cell)
{
    return lpnewcell(lpstate().current, first, rest, cell);
}

extern "C" int32_t LpConsString(const char* text, LpNode** list)
{
    return consString(text, list);
}

extern "C" int32_t LpConsKeyword(int32_t value, int32_t column, LpNode** list)
{
    const char* text = appkeywordtext(value, column);
    return text ? consString(text, list) : kNoKeyword;
}

// Frees nothing. A nil atom gives -1, because its value is null.
extern "C" int32_t LpaReturnNode(LpNode* node)
{
    return node && node->value ? 0 : -1;
}

// The buffer needs 12 characters for the longest value. Digits come out lowest first and are then
// reversed: -305 collects 5, 0, 3 and writes "-305". The loop body runs at least once, so 0 gives
// "0".
extern "C" void LpIntToText(int32_t value, char* buffer)
{
    char digits[12];
    int32_t count = 0;
    // Widened so that the most negative value has a magnitude.
    int64_t magnitude = value;
    if (magnitude < 0)
        magnitude = -magnitude;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    char* out = buffer;
    if (value < 0)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
}

// For a cell this is its first element; for a string atom it is the text itself, not a node.
extern "C" void* LpCAR(const LpNode* node)
{
    return node ? node->value : nullptr;
}

extern "C" LpNode* LpCDR(const LpNode* node)
{
    return node ? node->next : nullptr;
}

extern "C" int LpATOM(const LpNode* node)
{
    return node && node->tag == LP_TAG_ATOM;
}

// True only for a nil atom; a null pointer is not an empty list here.
extern "C" int LpNULL(const LpNode* node)
{
    return node && node->tag == LP_TAG_ATOM && node->type == LP_NIL;
}

// Counts cells up to the first node that is not one, so the closing nil does not count and a null
// or nil list gives 0.
extern "C" int32_t LpCOUNT(const LpNode* list)
{
    int32_t count = 0;
    for (; list && list->tag == LP_TAG_CELL; list = list->next)
        ++count;
    return count;
}

// Does not look at the tag or type: the caller must know that the node is a string atom.
// lpstringof makes that check.
extern "C" const char* LpSTRING(const LpNode* node)
{
    return node ? static_cast<const char*>(node->value) : nullptr;
}
