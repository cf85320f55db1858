// Routes an operator expression to its evaluator or constructor.
#include "lp/main/lp_state.h"

namespace {

constexpr int32_t kBadAction = 14000041;
constexpr int32_t kBadAttribute = 14000042;
constexpr int32_t kTooShort = 14000043;
constexpr int32_t kBadMethod = 14000044;
constexpr int32_t kUnknownAction = 14000045;
constexpr int32_t kEvaluate = 1;
constexpr int32_t kConstruct = 2;
constexpr int32_t kActionColumn = 1;
constexpr int32_t kMethodColumn = 2;
constexpr int32_t kAttributeColumn = 6;

bool isKeywordAtom(const LpNode* node)
{
    // The nil atom is the empty list, so it cannot serve as a keyword.
    return node && node->tag == LP_TAG_ATOM && node->type != LP_NIL;
}

// The keyword value of a string atom in a column; 0 for any other atom.
int32_t keywordOf(const LpNode* atom, int32_t column)
{
    // Only a string atom's value is known to point at text; other types must not reach the cast
    // below.
    if (atom->type != LP_STRING)
        return 0;
    return appkeywordvalue(static_cast<const char*>(atom->value), column);
}

// The action decides in which keyword column the second word is looked up: the attribute column
// for Evaluate, the method column for Construct.
int32_t dispatch(LpContext* context, const LpNode* action, const LpNode* second, LpNode* rest, LpNode** result)
{
    if (!isKeywordAtom(second))
        return kBadAttribute;
    switch (keywordOf(action, kActionColumn)) {
    case kEvaluate: {
        LpEvaluator* entry = lpevaluateentry(keywordOf(second, kAttributeColumn));
        // An evaluator receives the third element alone: for (Evaluate PickList (operand
        // Operation)) its arguments are (operand Operation).
        return entry ? (*entry)(context, static_cast<LpNode*>(rest->value), result) : kBadAttribute;
    }
    case kConstruct: {
        LpEvaluator* entry = lpconstructentry(keywordOf(second, kMethodColumn));
        // A constructor receives the whole remaining list, since its operands follow the method
        // word one by one.
        return entry ? (*entry)(context, rest, result) : kBadMethod;
    }
    default:
        return kUnknownAction;
    }
}

} // namespace

extern "C" int32_t LpaEvaluateExpression(LpContext* context, LpNode* expression, LpNode** result)
{
    if (const int32_t status = LpaGetNewAtom(context, result); status != 0)
        return status;
    // By now *result holds a fresh atom, so callers find a list there even when the expression is
    // refused.
    if (!expression || expression->tag != LP_TAG_CELL || !isKeywordAtom(static_cast<LpNode*>(expression->value)))
        return kBadAction;
    // Three elements guarantee that second->next is a cell, which dispatch relies on when it reads
    // rest->value.
    if (LpCOUNT(expression) < 3)
        return kTooShort;
    // The evaluator extends the result through the tail slot; the caller's
    // slot comes back whatever happens.
    LpNode** saved = context->cursor.tail;
    context->cursor.tail = result;
    LpNode* second = expression->next;
    const int32_t status = dispatch(context, static_cast<LpNode*>(expression->value),
                                    static_cast<LpNode*>(second->value), second->next, result);
    context->cursor.tail = saved;
    return status;
}
