// Reads operator expressions and list texts into lists. Only "(" and ")"
// build structure; every other token becomes a string atom.
#include "lp/main/lp_lists.h"

#include <cstring>

namespace {

constexpr int32_t kUnclosed = 14000049;
constexpr int32_t kLeadingClose = 14000050;

bool isBracket(char c)
{
    return c != '\0' && std::strchr("()<>[]{}", c) != nullptr;
}

bool endsWord(char c)
{
    return c == '\0' || c == ' ' || c == ',' || c == '/' || isBracket(c);
}

// Turns the empty cell that ends a list into the nil atom that ends it.
void closeList(LpNode* emptyCell)
{
    *emptyCell = LpNode{LP_TAG_ATOM, LP_NIL, nullptr, 0, nullptr};
}

} // namespace

extern "C" int32_t LpParseToken(const char* text, const char** start, int32_t* length, const char** next)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    if (isBracket(*p)) {
        *start = p;
        *length = 1;
        *next = p + 1;
        return 0;
    }
    if (*p == ',' || *p == '/') {
        *start = "~";
        *length = 1;
        *next = p + 1;
        return 0;
    }
    const char* end = p;
    while (!endsWord(*end))
        ++end;
    auto count = static_cast<int32_t>(end - p);
    const char* after = end;
    if (*end == ' ') {
        while (*after == ' ')
            ++after;
    } else if (count > 0 && end[-1] == '\n') {
        --count;
    }
    if (*after == ',' || *after == '/')
        ++after;
    *start = p;
    *length = count;
    *next = after;
    return 0;
}

// Each open list waits for its next element in an empty cell. The empty
// cells of the enclosing lists form the stack of open lists, chained through
// their next fields until their lists go on, so deep nesting needs neither
// the machine stack nor memory outside the heap.
extern "C" int32_t LpaParseExpression(LpContext* context, const char* text, LpNode** result)
{
    *result = nullptr;
    const char* start = nullptr;
    int32_t length = 0;
    const char* next = nullptr;
    LpParseToken(text, &start, &length, &next);
    if (*start == ')')
        return kLeadingClose;
    if (*start != '(' && *start != '\n')
        return lpnewstring(context, start, static_cast<size_t>(length), result);

    LpNode* open = nullptr;
    if (const int32_t status = LpaGetNewNode(context, &open); status != 0)
        return status;
    *result = open;
    int32_t status = 0;
    for (const char* at = next; open; at = next) {
        LpParseToken(at, &start, &length, &next);
        if (*start == '\0')
            break;
        if (*start == '\n')
            continue;
        LpNode* enclosing = open->next;
        if (*start == ')') {
            closeList(open);
            open = enclosing;
            continue;
        }
        LpNode* element = nullptr;
        status = *start == '(' ? LpaGetNewNode(context, &element)
                               : lpnewstring(context, start, static_cast<size_t>(length), &element);
        LpNode* following = nullptr;
        if (status == 0)
            status = LpaGetNewNode(context, &following);
        if (status != 0)
            break;
        open->value = element;
        open->next = following;
        following->next = enclosing;
        open = following;
        if (*start == '(') {
            element->next = following;
            open = element;
        }
    }
    if (!open)
        return 0;
    // What was read stays a well-formed list for callers that go on.
    while (open) {
        LpNode* enclosing = open->next;
        closeList(open);
        open = enclosing;
    }
    return status != 0 ? status : kUnclosed;
}
