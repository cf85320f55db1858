// One walk over the items of an evaluated list for every dispatcher of
// items; each dispatcher says only which member a kind has.
#include "lp/eval/item_walk.h"
#include "lp/eval/geometry_evaluators.h"

#include "lp/main/lp_lists.h"

namespace lpeval {

namespace {

bool isAtom(const LpNode* node)
{
    return node && node->tag == LP_TAG_ATOM;
}

int32_t addToResult(LpContext* context, LpNode* element)
{
    // The element is wrapped as a one-element list because LpaEXTEND joins a list to the result
    // through the context's tail slot.
    LpNode* nil = nullptr;
    LpNode* cell = nullptr;
    int32_t status = LpaGetNewAtom(context, &nil);
    if (status == 0)
        status = lpnewcell(context, element, nil, &cell);
    if (status == 0)
        status = LpaEXTEND(context, cell);
    return status;
}

int32_t evaluateItems(LpContext* context, LpNode* list, const ItemWalk& walk)
{
    LpNode* rest = list;
    while (rest && rest->tag == LP_TAG_CELL) {
        auto* first = static_cast<LpNode*>(rest->value);
        // An atom in front means that what is left of the list is an operator expression. It is
        // evaluated as a whole and the walk goes on over its result; items added earlier stay in
        // the result list.
        if (isAtom(first) && first->type != LP_NIL) {
            LpNode* evaluated = nullptr;
            if (const int32_t status = LpaEvaluateExpression(context, rest, &evaluated); status != 0)
                return status;
            // A result that opens with an atom would be taken for another operator list on the
            // next turn, so the walk ends here with its own code.
            if (evaluated && evaluated->tag == LP_TAG_CELL && isAtom(static_cast<LpNode*>(evaluated->value)))
                return walk.operatorResult;
            rest = evaluated;
            continue;
        }
        // A nil atom in front also arrives here, since the operator branch leaves it out.
        if (!first || first->tag != LP_TAG_CELL)
            return walk.notAnItem;
        auto* kind = static_cast<LpNode*>(first->value);
        if (!isAtom(kind) || kind->type == LP_NIL)
            return walk.notAnItem;
        // A kind that is not a string gets an empty member, which ends below as notAnItem.
        const ItemMember member =
            kind->type == LP_STRING ? walk.memberOf(static_cast<const char*>(kind->value)) : ItemMember{};
        LpNode* newItem = nullptr;
        // The status is not used here: the item joins the result with whatever the member recorded
        // in it.
        if (member.inPlace) {
            member.inPlace(context, first);
        } else if (member.producing) {
            const int32_t status = member.producing(context, first, &newItem);
            // A failure ends the walk when the member is immediate or has stored a new item.
            // Otherwise the original item goes into the result below.
            if ((member.immediate || newItem) && status != 0)
                return status;
        } else {
            return member.refusal != 0 ? member.refusal : walk.notAnItem;
        }
        if (const int32_t status = addToResult(context, newItem ? newItem : first); status != 0)
            return status;
        rest = rest->next;
    }
    return 0;
}

} // namespace

// Each braced list fills ItemMember from the front, so a lone name is an in-place member and a
// leading nullptr marks a producing one. An empty member has refusal 0, which the walk turns into
// notAnItem.
ItemMember geometricMember(int32_t value, bool withPlane)
{
    switch (value) {
    case 1:
        return {LpaEvalGeometryPoint};
    case 3:
        return {LpaEvalGeometryCurve};
    case 5:
        return {LpEvalGeometrySurface};
    case 7:
        return {LpEvalGeometrySolid};
    case 9:
        return {nullptr, LpaEvalPointImmediate, true};
    case 10:
        return {nullptr, LpaEvalScreenPick, true};
    case 11:
        return {nullptr, LpaEvalGeometryCoorinateFrame};
    case 12:
        return {LpaEvalGeometryVector};
    case 13:
        return {LpaEvalGeometryAxis};
    case 14:
        return {nullptr, LpaEvalVectorImmediate, true};
    case 15:
        return {nullptr, LpaEvalAxisImmediate, true};
    case 16:
        return withPlane ? ItemMember{LpaEvalGeometryPlane} : ItemMember{};
    case 17:
        return {nullptr, LpaEvalPlaneImmediate, true};
    default:
        return {};
    }
}

int32_t walkItems(LpContext* context, LpNode* list, LpNode** result, const ItemWalk& walk)
{
    if (const int32_t status = LpaGetNewAtom(context, result); status != 0)
        return status;
    // Members may evaluate expressions that start another walk on the same context, so the
    // caller's tail slot is kept and put back, after a failure too. On failure *result still holds
    // the items added so far.
    LpNode** saved = context->cursor.tail;
    context->cursor.tail = result;
    const int32_t status = evaluateItems(context, list, walk);
    context->cursor.tail = saved;
    return status;
}

} // namespace lpeval
