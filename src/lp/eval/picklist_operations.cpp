// The list operations of (Evaluate PickList (operand Operation)): the
// operation word chosen from keyword column 10, and Enumerate, which
// writes every picked entity as a plain (kind value) item.
#include "lp/eval/item_building.h"
#include "lp/eval/picklist_merge.h"
#include "lp/main/lp_lists.h"

#include <string>

namespace {

// These codes separate the ways an operation can be refused: the first four come from
// LpaEvalPicklist before or while it picks the operation, the last from an item that Enumerate
// cannot write.
constexpr int32_t kNoElement = 14000139;
constexpr int32_t kTooShort = 14000141;
constexpr int32_t kNoOperationWord = 14000142;
constexpr int32_t kUnknownOperation = 14000143;
constexpr int32_t kNotAnItem = 14000144;

constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kFiniteElementColumn = 4;
constexpr int32_t kAttributeColumn = 6;
constexpr int32_t kOperationColumn = 10;
constexpr int32_t kLabel = 2;
constexpr int32_t kCurve = 3;
constexpr int32_t kSurface = 5;
constexpr int32_t kPointImmediate = 9;
constexpr int32_t kScreenPick = 10;
constexpr int32_t kVectorImmediate = 14;

enum Operation { kEnumerate = 1, kNormalize = 2, kAdd = 3, kDelete = 4 };

// The first value of the item's first attribute sublist; null when it has
// none.
const char* identification(const LpNode* item)
{
    // In an item such as (Curve (Id 5)) the cell after the kind holds the sublist (Id 5), and the
    // cell after that sublist's tag holds the atom whose text, 5, is returned. A first element
    // that is no list, or a sublist with a tag alone, gives null. The item itself must not be
    // null; enumerated checks that first.
    const LpNode* sublist = lpiscell(item->next) ? static_cast<const LpNode*>(item->next->value) : nullptr;
    return lpiscell(sublist) && lpiscell(sublist->next) ? lpstringof(static_cast<const LpNode*>(sublist->next->value))
                                                    : nullptr;
}

// The texts of an immediate's coordinates, joined by blanks.
std::string coordinates(const LpNode* item)
{
    std::string text;
    int32_t taken = 0;
    // The limit counts cells visited, not texts found, so an element without text still uses up
    // one of the three places. Elements 1, 0 and 2.5 give "1 0 2.5".
    for (const LpNode* cell = item->next; lpiscell(cell) && taken < 3; cell = cell->next, ++taken) {
        if (const char* value = lpstringof(static_cast<const LpNode*>(cell->value)))
            text += (text.empty() ? "" : " ") + std::string(value);
    }
    return text;
}

// The kind and value texts of one item written by Enumerate; false when it
// is not an item with an identification.
bool enumerated(const LpNode* item, std::string* kindText, std::string* valueText, int32_t* geometric)
{
    *geometric = 0;
    // Two elements are the minimum, a kind and something after it, and this is what lets the code
    // below follow item->next.
    if (!lpiscell(item) || LpCOUNT(item) < 2)
        return false;
    const char* kind = lpstringof(static_cast<const LpNode*>(item->value));
    if (!kind)
        return false;
    const int32_t fem = appkeywordvalue(kind, kFiniteElementColumn);
    const int32_t shape = appkeywordvalue(kind, kGeometricColumn);
    // The finite-element column is tested first, so a word known in both columns is treated as
    // finite-element. geometric then stays 0 and enumerateItem copies no further sublists.
    if (fem != 0) {
        const char* value = identification(item);
        if (!value)
            return false;
        // The casts need no check here: identification has just returned a text, which it does
        // only when the first attribute is a list.
        const auto* tag = lpstringof(static_cast<const LpNode*>(static_cast<const LpNode*>(item->next->value)->value));
        const bool byLabel = tag && appkeywordvalue(tag, kAttributeColumn) == kLabel;
        // An item picked by label gets the keyword table's own word for its kind, so different
        // spellings of one kind come out alike. Other items, and kinds for which the table has no
        // text, keep the word as it was written.
        const char* canonical = byLabel ? appkeywordtext(fem, kFiniteElementColumn) : nullptr;
        *kindText = canonical ? canonical : kind;
        *valueText = value;
        return true;
    }
    if (shape == 0)
        return false;
    *geometric = shape;
    *kindText = kind;
    // These three kinds carry their coordinates directly as elements instead of in an attribute
    // sublist, so identification would find nothing. They are accepted even when no coordinate has
    // a text, and the value is then empty.
    if (shape == kPointImmediate || shape == kScreenPick || shape == kVectorImmediate) {
        *valueText = coordinates(item);
        return true;
    }
    const char* value = identification(item);
    if (!value)
        return false;
    *valueText = value;
    return true;
}

// Appends the plain form of one item to the list that the context's tail slot points at, so the
// caller must have set that slot first.
int32_t enumerateItem(LpContext* context, LpNode* item)
{
    std::string kind, value;
    int32_t geometric = 0;
    if (!enumerated(item, &kind, &value, &geometric))
        return kNotAnItem;
    // Parsing a template builds the cells and atoms in one step. made is the outer list with one
    // element, newItem is the inner (kind value), and the two placeholder words are then replaced
    // by heap copies of the real texts.
    LpNode* made = nullptr;
    if (const int32_t status = LpaParseExpression(context, "((kind value))", &made); status != 0)
        return status;
    LpNode* newItem = static_cast<LpNode*>(made->value);
    auto* kindAtom = static_cast<LpNode*>(newItem->value);
    auto* valueAtom = static_cast<LpNode*>(newItem->next->value);
    if (const int32_t status = lpeval::heapCopy(context, kind.c_str(), &kindAtom->value); status != 0)
        return status;
    if (const int32_t status = lpeval::heapCopy(context, value.c_str(), &valueAtom->value); status != 0)
        return status;
    if (const int32_t status = LpaEXTEND(context, made); status != 0)
        return status;
    static const char* const kCurveCopies[] = {"Side"};
    static const char* const kSurfaceCopies[] = {"u", "v", "Side"};
    // geometric is nonzero only for geometric kinds, so finite-element items end with the plain
    // pair.
    if (geometric == kCurve)
        return lpeval::appendSame(context, newItem, kCurveCopies[0], item);
    if (geometric == kSurface) {
        for (const char* attribute : kSurfaceCopies)
            if (const int32_t status = lpeval::appendSame(context, newItem, attribute, item); status != 0)
                return status;
    }
    return 0;
}

} // namespace

extern "C" {

int32_t LpaEvalPicklistEnumerate(LpContext* context, LpNode* list, LpNode** result)
{
    // The fresh atom is the empty list, which is also the answer when list has no cells.
    if (const int32_t status = LpaGetNewAtom(context, result); status != 0)
        return status;
    LpNode** saved = context->cursor.tail;
    // enumerateItem extends whatever the tail slot addresses, so the slot is pointed at this
    // result for the length of the loop.
    context->cursor.tail = result;
    int32_t status = 0;
    // The first failing item ends the loop, and the items written before it stay in *result. The
    // loop is left without a return so that the caller's slot is restored on failure too.
    for (LpNode* cell = list; status == 0 && lpiscell(cell); cell = cell->next)
        status = enumerateItem(context, static_cast<LpNode*>(cell->value));
    context->cursor.tail = saved;
    return status;
}

int32_t LpaEvalPicklist(LpContext* context, LpNode* args, LpNode** result)
{
    // Taken before the arguments are checked, so *result is already set when one of the error
    // codes below is returned.
    if (const int32_t status = LpaGetNewAtom(context, result); status != 0)
        return status;
    if (!lpiscell(args))
        return kNoElement;
    if (!lpiscell(args->next))
        return kTooShort;
    // The operation word must be an atom other than nil; a sublist in its place is refused here,
    // before its text is asked for.
    const auto* word = static_cast<const LpNode*>(args->next->value);
    if (!word || word->tag != LP_TAG_ATOM || word->type == LP_NIL)
        return kNoOperationWord;
    const char* text = lpstringof(word);
    auto* operand = static_cast<LpNode*>(args->value);
    // A word without text counts as 0, which matches no operation and ends in the default branch.
    switch (text ? appkeywordvalue(text, kOperationColumn) : 0) {
    case kEnumerate:
        return LpaEvalPicklistEnumerate(context, operand, result);
    // Normalize shares the path of Add: forming the union already sorts and compacts the ranges,
    // so no separate pass is needed.
    case kNormalize:
    case kAdd:
        return LpaEvalPicklistAdd(context, operand, result);
    case kDelete:
        return LpaEvalPicklistDelete(context, operand, result);
    default:
        return kUnknownOperation;
    }
}

} // extern "C"
