// The "GeometryDefinition" evaluation: every picked item gains the geometry
// that describes it; immediates and nodes are replaced by new items.
#include "lp/eval/geometry_evaluators.h"
#include "lp/eval/item_building.h"

#include "db/fem/connector_access.h"
#include "db/fem/element_table.h"
#include "db/fem/mpc_summary.h"
#include "db/fem/node_queries.h"
#include "lp/main/lp_lists.h"

#include <cstdio>

using namespace lpeval;

namespace {

constexpr int32_t kOperatorResult = 14000018;
constexpr int32_t kNotAnItem = 14000019;
constexpr int32_t kNodeWithoutNumber = 14000040;
constexpr int32_t kElementWithoutNumber = 14000293;
constexpr int32_t kMpcWithoutNumber = 14000294;
constexpr int32_t kConnectorWithoutNumber = 14000398;
constexpr int32_t kElementInfoWords = 72;
constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kFiniteElementColumn = 4;

using InPlace = int32_t (*)(LpContext*, LpNode*);
using Producing = int32_t (*)(LpContext*, LpNode*, LpNode**);

struct Member {
    InPlace inPlace = nullptr;
    Producing producing = nullptr;
    bool immediate = false; // counts as having stored a new item
};

Member memberOf(const LpNode* kind)
{
    if (kind->type != LP_STRING)
        return {};
    const auto* text = static_cast<const char*>(kind->value);
    switch (appkeywordvalue(text, kGeometricColumn)) {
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
        return {LpaEvalGeometryPlane};
    case 17:
        return {nullptr, LpaEvalPlaneImmediate, true};
    default:
        break;
    }
    switch (appkeywordvalue(text, kFiniteElementColumn)) {
    case 1:
        return {nullptr, LpaEvalGeometryNode};
    case 2:
        return {nullptr, LpaEvalGeometryElement};
    case 3:
        return {nullptr, LpaEvalGeometryMPC};
    case 4:
        return {nullptr, LpaEvalGeometryConnector};
    default:
        return {};
    }
}

bool isAtom(const LpNode* node)
{
    return node && node->tag == LP_TAG_ATOM;
}

int32_t evaluateItems(LpContext* context, LpNode* list)
{
    LpNode* rest = list;
    while (rest && rest->tag == LP_TAG_CELL) {
        auto* first = static_cast<LpNode*>(rest->value);
        if (isAtom(first) && first->type != LP_NIL) {
            LpNode* evaluated = nullptr;
            if (const int32_t status = LpaEvaluateExpression(context, rest, &evaluated); status != 0)
                return status;
            if (evaluated && evaluated->tag == LP_TAG_CELL && isAtom(static_cast<LpNode*>(evaluated->value)))
                return kOperatorResult;
            rest = evaluated;
            continue;
        }
        if (!first || first->tag != LP_TAG_CELL)
            return kNotAnItem;
        auto* kind = static_cast<LpNode*>(first->value);
        if (!isAtom(kind) || kind->type == LP_NIL)
            return kNotAnItem;
        const Member member = memberOf(kind);
        LpNode* newItem = nullptr;
        if (member.inPlace) {
            member.inPlace(context, first);
        } else if (member.producing) {
            const int32_t status = member.producing(context, first, &newItem);
            if ((member.immediate || newItem) && status != 0)
                return status;
        } else {
            return kNotAnItem;
        }
        LpNode* nil = nullptr;
        LpNode* cell = nullptr;
        int32_t status = LpaGetNewAtom(context, &nil);
        if (status == 0)
            status = lpnewcell(context, newItem ? newItem : first, nil, &cell);
        if (status == 0)
            status = LpaEXTEND(context, cell);
        if (status != 0)
            return status;
        rest = rest->next;
    }
    return 0;
}

// The number of an entity item: its Id, else its Label after the notice.
// Without either, (Error (Origin missing)).
int32_t itemNumber(LpContext* context, LpNode* item, const char* notice, int32_t missing, int32_t* number)
{
    LpNode* value = sublistValue(context, "Id", item);
    if (!value) {
        value = sublistValue(context, "Label", item);
        if (!value)
            return LpaEvalError(context, "Origin", missing, item);
        std::printf("%s\n", notice);
        std::fflush(stdout);
    }
    return LpAtoi(static_cast<const char*>(value->value), number);
}

// Entities without a geometry definition: the lookup's status is recorded
// every time, 0 included.
template <typename Lookup>
int32_t recordLookup(LpContext* context, LpNode* item, LpNode** newItem, const char* notice, int32_t missing,
                     Lookup lookup)
{
    *newItem = nullptr;
    int32_t number = 0;
    if (const int32_t status = itemNumber(context, item, notice, missing, &number); status != 0)
        return status;
    return LpaEvalError(context, "GeometryDefinition", lookup(number), item);
}

} // namespace

extern "C" int32_t LpaEvalGeometry(LpContext* context, LpNode* list, LpNode** result)
{
    if (const int32_t status = LpaGetNewAtom(context, result); status != 0)
        return status;
    LpNode** saved = context->cursor.tail;
    context->cursor.tail = result;
    const int32_t status = evaluateItems(context, list);
    context->cursor.tail = saved;
    return status;
}

extern "C" int32_t LpaEvalGeometryNode(LpContext* context, LpNode* item, LpNode** newItem)
{
    *newItem = nullptr;
    if (hasSublist(context, "Origin", item))
        return 0;
    DbNodeXyzItem node{};
    if (const int32_t status =
            itemNumber(context, item, "LpaEvalGeometryNode is trying to query a node by label: using id instead",
                       kNodeWithoutNumber, &node.id);
        status != 0)
        return status;
    if (const int32_t status = DbGetNodeXyz(&node); status != 0)
        return LpaEvalError(context, "GeometryDefinition", status, item);
    const float xyz[3] = {node.x, node.y, node.z};
    return newBlobItem(context, "Point", "GeometryDefinition", xyz, newItem);
}

extern "C" int32_t LpaEvalGeometryElement(LpContext* context, LpNode* item, LpNode** newItem)
{
    return recordLookup(context, item, newItem,
                        "LpaEvalGeometryElement is trying to query an element by label: using id instead",
                        kElementWithoutNumber, [](int32_t id) {
                            int32_t info[kElementInfoWords] = {id};
                            return mDbGetElementInfo(info);
                        });
}

extern "C" int32_t LpaEvalGeometryMPC(LpContext* context, LpNode* item, LpNode** newItem)
{
    return recordLookup(context, item, newItem,
                        "LpaEvalFiniteElementMPC is trying to query a MPC by label: using id instead",
                        kMpcWithoutNumber, [](int32_t id) {
                            int32_t words[8] = {};
                            float real = 0;
                            return LpaGetMpcByLabel(id, &words[0], &words[1], &words[2], &real, &words[3],
                                                    &words[4], &words[5], &words[6], &words[7]);
                        });
}

extern "C" int32_t LpaEvalGeometryConnector(LpContext* context, LpNode* item, LpNode** newItem)
{
    return recordLookup(context, item, newItem,
                        "LpaEvalFiniteElementConnector is trying to query a Connector by label: using id instead",
                        kConnectorWithoutNumber, [](int32_t id) {
                            DbConnectorRecord record{};
                            record.id = id;
                            return DbConnectorLoad(&record);
                        });
}
