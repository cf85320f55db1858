// Items built as list text and read back: token items and the error
// records of entity items.
#include "lp/main/lp_state.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Status of LpaEvalToken when an element of its list is null or anything but a string atom.
constexpr int32_t kNotAtom = 14000214;
constexpr int32_t kNullTokenValue = 11;
constexpr int32_t kDelimiterColumn = 5;
constexpr int32_t kValueTypeColumn = 11;
constexpr int32_t kValueAttribute = 31;
constexpr int32_t kAttributeColumn = 6;

// These numbers are passed to appkeywordtext as keyword values of column kValueTypeColumn, so the
// order is part of the lookup: Null is 1 and Material is 6.
enum ValueType { Null = 1, Integer, Float, String, Field, Material };

// Joins the pieces into heap text sized for them and reads it as a list.
int32_t readJoined(LpContext* context, std::initializer_list<const char*> pieces, LpNode** list)
{
    size_t length = 0;
    for (const char* piece : pieces)
        length += std::strlen(piece);
    // The longest accepted length is INT32_MAX - 1, so that the request of length + 1 below still
    // fits an int32_t.
    if (length >= INT32_MAX)
        return LpNoRoom;
    void* space = nullptr;
    if (const int32_t status = LpGetHeapSpace(context, static_cast<int32_t>(length) + 1, &space); status != 0)
        return status;
    char* text = static_cast<char*>(space);
    char* at = text;
    for (const char* piece : pieces) {
        const size_t n = std::strlen(piece);
        std::memcpy(at, piece, n);
        at += n;
    }
    *at = '\0';
    // The text is not given back after parsing; it stays in the context's heap until the context
    // is freed.
    return LpaParseExpression(context, text, list);
}

// True when strtol reads the text to its end and the value fits 32 bits. "12" passes; "12a" and
// the empty text do not. "3000000000" fails the range and is then taken by wholeReal, so classify
// calls it Float.
bool wholeInteger(const char* text)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so a leftover value would reject a good
    // number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

bool wholeReal(const char* text)
{
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text && *end == '\0';
}

// The letter must be given in lower case: 'f' - 'a' + 'A' is 'F', so both cases match. An empty
// text fails on text[0], and text[1] is not read.
bool hasPrefix(const char* text, char letter)
{
    return (text[0] == letter || text[0] == letter - 'a' + 'A') && text[1] == ':';
}

// The value type of a token and where its value text begins.
ValueType classify(const char*& text)
{
    // Numbers are tried before keywords and prefixes. "12" is Integer, "1.5" is Float, and "f:abc"
    // is Field with the caller's pointer moved on to "abc".
    if (wholeInteger(text))
        return Integer;
    if (wholeReal(text))
        return Float;
    if (std::strcmp(text, appkeywordtext(kNullTokenValue, kDelimiterColumn)) == 0)
        return Null;
    if (hasPrefix(text, 'f')) {
        text += 2;
        return Field;
    }
    if (hasPrefix(text, 'm')) {
        text += 2;
        return Material;
    }
    return String;
}

} // namespace

// Each string atom becomes an item of the form (type (attribute value)), linked on through
// LpaEXTEND. The result starts as a nil atom, so an empty list gives an empty result. On a failure
// the items linked so far stay in the result.
extern "C" int32_t LpaEvalToken(LpContext* context, LpNode* list, LpNode** result)
{
    if (const int32_t status = LpaGetNewAtom(context, result); status != 0)
        return status;
    // Called through the dispatcher this names the same link; called
    // directly the items still land in the result.
    LpNode** saved = context->cursor.tail;
    context->cursor.tail = result;
    int32_t status = 0;
    for (LpNode* cell = list; cell && cell->tag == LP_TAG_CELL; cell = cell->next) {
        const auto* atom = static_cast<const LpNode*>(cell->value);
        // Only a string atom carries a token text.
        if (!atom || atom->tag != LP_TAG_ATOM || atom->type != LP_STRING) {
            status = kNotAtom;
            break;
        }
        const char* value = static_cast<const char*>(atom->value);
        // classify may move value past a prefix, so it has to run before value is put into the
        // text.
        const char* typeName = appkeywordtext(classify(value), kValueTypeColumn);
        LpNode* item = nullptr;
        status = readJoined(context, {"(", typeName, " (", appkeywordtext(kValueAttribute, kAttributeColumn), " ",
                                      value, "))"},
                            &item);
        // Every item brings its own closing nil, which the next LpaEXTEND overwrites; the result
        // is therefore a closed list after each pass.
        LpNode* end = nullptr;
        LpNode* wrapped = nullptr;
        if (status == 0)
            status = LpaGetNewAtom(context, &end);
        if (status == 0)
            status = LpaGetNewNode(context, &wrapped);
        // Leaving by break rather than return makes sure the saved tail is put back below.
        if (status != 0)
            break;
        wrapped->value = item;
        wrapped->next = end;
        LpaEXTEND(context, wrapped);
    }
    context->cursor.tail = saved;
    return status;
}

// Returns code whether or not the record could be added, so a caller can return this call's result
// directly. Text "abc" with code 5 gives ((Error (abc 5))): the outer list is the chain LpaAPPEND
// splices on, the inner one the item.
extern "C" int32_t LpaEvalError(LpContext* context, const char* text, int32_t code, LpNode* list)
{
    // Eleven characters for -2147483648 and the terminator.
    char number[12];
    LpIntToText(code, number);
    LpNode* error = nullptr;
    if (readJoined(context, {"((Error (", text ? text : "", " ", number, ")))"}, &error) == 0)
        LpaAPPEND(context, list, error);
    return code;
}
