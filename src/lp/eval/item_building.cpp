// Sublists of evaluated items, built from list text as the rest of the
// pick-list processor builds them.
#include "lp/eval/item_building.h"

#include <cstring>
#include <string>

namespace lpeval {

namespace {

constexpr int32_t kGeometryTypeColumn = 7;
constexpr int32_t kCompanyColumn = 9;
constexpr int32_t kUnknown = -1;
constexpr int32_t kKindColumn = 3;
constexpr int32_t kEvaluate = 1;
constexpr int32_t kActionColumn = 1;
constexpr int32_t kAttributeColumn = 6;
// appendSame reads this search status as "nothing to copy" and returns 0 for it, while other
// non-zero statuses go back to its caller.
constexpr int32_t kNoTagAndAttribute = 14000051;
// The companies that a blob may name; the column's other codes read as unknown.
constexpr int32_t kKnownCompanies[] = {22085, 32465, 40686, 52054, 62738, 101254, 112762};

// The value atom of the first sublist of a one-element list.
LpNode* firstValue(LpNode* list)
{
    // For ((A data)), list->value is the sublist (A data), whose own value is the tag A, and the
    // next cell holds the atom data. Nothing is tested for null here, so the list must come from
    // text that has a value after the tag.
    auto* sublist = static_cast<LpNode*>(list->value);
    return static_cast<LpNode*>(sublist->next->value);
}

// True for a sublist whose first member is a string atom equal to text, case included. The type is
// tested before strcmp because the value is then read as characters.
bool namedTag(const LpNode* element, const char* text)
{
    if (!element || element->tag != LP_TAG_CELL)
        return false;
    const auto* first = static_cast<const LpNode*>(element->value);
    return first && first->tag == LP_TAG_ATOM && first->type == LP_STRING &&
           std::strcmp(static_cast<const char*>(first->value), text) == 0;
}

// The elements of copiedFrom go in in reverse order.
int32_t subEntityExpression(LpNode* copiedFrom, int32_t attribute, int32_t subKind, const std::string& text,
                            LpNode** expression)
{
    // The expression grows from the inside out, since each cons puts its element in front of what
    // is there. Once a step fails, the later ones are skipped and status keeps the first failure,
    // so *expression means something to the caller only when 0 comes back.
    LpNode* inner = nullptr;
    int32_t status = LpMakeNil(&inner);
    // Starting at the second cell leaves out copiedFrom's kind, which subKind replaces. With
    // elements E1 E2, inner ends as (E2 E1).
    for (LpNode* cell = copiedFrom ? copiedFrom->next : nullptr; status == 0 && cell && cell->tag == LP_TAG_CELL; cell = cell->next) {
        auto* element = static_cast<LpNode*>(cell->value);
        // A fresh Id is put in below, so an old Id or Label would give the sub-entity a second,
        // conflicting identity.
        if (namedTag(element, "Id") || namedTag(element, "Label"))
            continue;
        status = LpCons(element, inner, &inner);
    }
    LpNode* id = nullptr;
    if (status == 0)
        status = LpMakeNil(&id);
    if (status == 0)
        status = LpConsString(text.c_str(), &id);
    // The text went in first, so the tag now lands in front of it: (Id 12) for the text 12.
    if (status == 0)
        status = LpConsString("Id", &id);
    if (status == 0)
        status = LpCons(id, inner, &inner);
    if (status == 0)
        status = LpConsKeyword(subKind, kKindColumn, &inner);
    // Two wrappings are needed: items is the list of the one item, and list holds items as a
    // single element. The two keywords then go in front, giving (Evaluate attribute ((subKind (Id
    // 12)))).
    LpNode* items = nullptr;
    if (status == 0)
        status = LpMakeNil(&items);
    if (status == 0)
        status = LpCons(inner, items, &items);
    LpNode* list = nullptr;
    if (status == 0)
        status = LpMakeNil(&list);
    if (status == 0)
        status = LpCons(items, list, &list);
    if (status == 0)
        status = LpConsKeyword(attribute, kAttributeColumn, &list);
    if (status == 0)
        status = LpConsKeyword(kEvaluate, kActionColumn, &list);
    *expression = list;
    return status;
}

} // namespace

// A null piece counts as empty text, so a missing string shortens the list text instead of being
// dereferenced.
int32_t readJoined(LpContext* context, std::initializer_list<const char*> pieces, LpNode** list)
{
    std::string text;
    for (const char* piece : pieces)
        text += piece ? piece : "";
    return LpaParseExpression(context, text.c_str(), list);
}

int32_t heapCopy(LpContext* context, const char* text, void** copy)
{
    // The extra byte carries the terminator, which the memcpy below copies along with the text.
    const size_t length = std::strlen(text);
    if (const int32_t status = LpGetHeapSpace(context, static_cast<int32_t>(length + 1), copy); status != 0)
        return status;
    std::memcpy(*copy, text, length + 1);
    return 0;
}

// Three floats, for example, take a block of 16 bytes: the number 12 in the first four, then the
// 12 bytes themselves. With a count of 0 the block is just the count, and bytes is not read and
// may be null.
int32_t newBlock(LpContext* context, const void* bytes, int32_t count, void** block)
{
    if (const int32_t status = LpGetHeapSpace(context, 4 + count, block); status != 0)
        return status;
    std::memcpy(*block, &count, 4);
    if (count > 0)
        std::memcpy(static_cast<char*>(*block) + 4, bytes, static_cast<size_t>(count));
    return 0;
}

// The text passes through the reader, so blanks in it separate values: "2 3 1" gives a sublist
// with three values after its tag.
int32_t appendText(LpContext* context, LpNode* item, const char* attribute, const char* text)
{
    LpNode* list = nullptr;
    if (const int32_t status = readJoined(context, {"((", attribute, " ", text, "))"}, &list); status != 0)
        return status;
    return LpaAPPEND(context, item, list);
}

int32_t appendNumber(LpContext* context, LpNode* item, const char* attribute, int32_t value)
{
    // Room for the longest 32-bit value, -2147483648, which is 11 characters and a terminator.
    char number[12];
    LpIntToText(value, number);
    return appendText(context, item, attribute, number);
}

int32_t appendBlob(LpContext* context, LpNode* item, const char* attribute, const void* bytes, int32_t count)
{
    // The word data is read only to get an atom in the right place; its type and value are then
    // replaced by the blob. The list joins the item last, so a failure before that leaves the item
    // unchanged.
    LpNode* list = nullptr;
    if (const int32_t status = readJoined(context, {"((", attribute, " data))"}, &list); status != 0)
        return status;
    void* block = nullptr;
    if (const int32_t status = newBlock(context, bytes, count, &block); status != 0)
        return status;
    LpNode* atom = firstValue(list);
    atom->type = LP_BLOB;
    atom->value = block;
    return LpaAPPEND(context, item, list);
}

int32_t newBlobItem(LpContext* context, const char* kind, const char* attribute, const float* xyz, LpNode** item)
{
    LpNode* made = nullptr;
    if (const int32_t status = readJoined(context, {"(", kind, " (", attribute, " data))"}, &made); status != 0)
        return status;
    void* block = nullptr;
    if (const int32_t status = newBlock(context, xyz, 12, &block); status != 0)
        return status;
    // made is (kind (attribute data)), so its second cell can be read as a one-element list
    // holding the sublist, which is the form firstValue expects.
    LpNode* atom = firstValue(made->next);
    atom->type = LP_BLOB;
    atom->value = block;
    *item = made;
    return 0;
}

int32_t appendSame(LpContext* context, LpNode* item, const char* attribute, LpNode* from)
{
    LpNode* found = nullptr;
    const int32_t status = LpaSearchForTagAndAttribute(context, attribute, from, &found);
    // An item without the sublist has nothing to copy; a heap failure is
    // passed on.
    if (status == kNoTagAndAttribute)
        return 0;
    if (status != 0)
        return status;
    // A search that returns 0 but finds no node also appends nothing.
    return found ? LpaAPPEND(context, item, found) : 0;
}

LpNode* sublistValue(LpContext* context, const char* attribute, LpNode* item)
{
    LpNode* values = nullptr;
    // The atom itself is returned, not its text, so that rewriteAs can replace the value in place.
    if (LpaSearchForAttribute(context, attribute, item, &values) != 0 || !values || values->tag != LP_TAG_CELL)
        return nullptr;
    auto* atom = static_cast<LpNode*>(values->value);
    if (!atom || atom->tag != LP_TAG_ATOM || atom->type != LP_STRING)
        return nullptr;
    return atom;
}

bool hasSublist(LpContext* context, const char* attribute, LpNode* item)
{
    // Just the search status counts here. A sublist whose first value is not a string is therefore
    // present for this test, though sublistValue gives null for it.
    LpNode* values = nullptr;
    return LpaSearchForAttribute(context, attribute, item, &values) == 0;
}

int32_t recordTwoErrors(LpContext* context, int32_t code, LpNode* item)
{
    // The status of this first call is dropped, and the one for GeometryDefinition is returned.
    LpaEvalError(context, "GeometryInNativeForm", code, item);
    return LpaEvalError(context, "GeometryDefinition", code, item);
}

int32_t evaluateSubEntity(LpContext* context, LpNode* copiedFrom, int32_t attribute, int32_t subKind,
                          const std::string& text, LpNode** sub)
{
    *sub = nullptr;
    // The cons calls that build the expression take no context argument, so the context is made
    // current before they run.
    LpSetCurrentContext(context);
    LpNode* expression = nullptr;
    if (const int32_t status = subEntityExpression(copiedFrom, attribute, subKind, text, &expression); status != 0)
        return status;
    LpNode* result = nullptr;
    if (const int32_t status = LpaEvaluateExpression(context, expression, &result); status != 0)
        return status;
    // The result counts as an item only when its first element is a list that opens with a string
    // atom. Otherwise *sub stays null while the status is still 0, so callers have to test both.
    // rewriteAs relies on this check when it reads the kind's text.
    LpNode* first = result && result->tag == LP_TAG_CELL ? static_cast<LpNode*>(result->value) : nullptr;
    const LpNode* kind = first && first->tag == LP_TAG_CELL ? static_cast<LpNode*>(first->value) : nullptr;
    if (kind && kind->tag == LP_TAG_ATOM && kind->type == LP_STRING)
        *sub = first;
    return 0;
}

int32_t rewriteAs(LpContext* context, LpNode* item, LpNode* sub, const char* identity, const char* copied)
{
    // With identity Id and copied Label, an item (K (Id 4.2)) and a sub (S (Label 17)) give (S
    // (Label 17)). The kind text is copied to the heap, but the identification value is shared
    // with sub by pointer.
    void* kindText = nullptr;
    const auto* subKind = static_cast<const LpNode*>(sub->value);
    if (const int32_t status = heapCopy(context, static_cast<const char*>(subKind->value), &kindText); status != 0)
        return status;
    static_cast<LpNode*>(item->value)->value = kindText;
    // The value has to be found while the sublist still bears its old tag; the renaming comes
    // last.
    LpNode* value = sublistValue(context, identity, item);
    if (LpNode* from = sublistValue(context, copied, sub); value && from)
        value->value = from->value;
    // The tag is already the right one when both names agree, as for an Id path in the by-id
    // evaluation.
    if (std::strcmp(identity, copied) == 0)
        return 0;
    LpNode* tag = nullptr;
    if (LpaSearchForTag(context, identity, item, &tag) != 0 || !tag)
        return 0;
    return heapCopy(context, copied, &tag->value);
}

const char* afterNumber(const char* text)
{
    // For "3.2" the result points at ".2", and for "-4" at the terminator. Text without a number
    // gives the first character that is neither a blank nor a sign.
    while (*text == ' ')
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    while (*text >= '0' && *text <= '9')
        ++text;
    return text;
}

const char* geometryTypeName(int32_t code, bool ofKind)
{
    // The code is looked up only when ofKind is set. Otherwise, or when the code has no keyword,
    // the text for unknown is used.
    const char* name = ofKind ? appkeywordtext(code, kGeometryTypeColumn) : nullptr;
    return name ? name : appkeywordtext(kUnknown, kGeometryTypeColumn);
}

const char* companyName(int32_t code)
{
    // A listed code that has no keyword text also ends at the unknown name after the loop.
    for (const int32_t known : kKnownCompanies)
        if (known == code)
            if (const char* name = appkeywordtext(code, kCompanyColumn))
                return name;
    return appkeywordtext(kUnknown, kCompanyColumn);
}

} // namespace lpeval
