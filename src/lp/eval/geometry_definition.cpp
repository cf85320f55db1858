// The "GeometryDefinition" evaluation: every picked item gains the geometry
// that describes it; immediates and nodes are replaced by new items.
#include "lp/eval/geometry_evaluators.h"
#include "lp/eval/item_building.h"

#include "lp/eval/fem_entity_lookups.h"
#include "lp/eval/item_walk.h"

#include "db/fem/node_queries.h"

using namespace lpeval;

namespace {

// Gives picked items a geometric description. memberOf picks the evaluator for a kind and
// walkItems applies it to the list. A node yields a new Point item made from its coordinates,
// while elements, MPCs and connectors go through recordLookup, which yields no item and passes the
// lookup's status to LpaEvalError. The producing evaluators here clear the new item first, so a
// null afterwards means that there is no replacement.
constexpr int32_t kOperatorResult = 14000018;
constexpr int32_t kNotAnItem = 14000019;
constexpr int32_t kNodeWithoutNumber = 14000040;
constexpr int32_t kElementWithoutNumber = 14000293;
constexpr int32_t kMpcWithoutNumber = 14000294;
constexpr int32_t kConnectorWithoutNumber = 14000398;
constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kFiniteElementColumn = 4;

ItemMember memberOf(const char* kind)
{
    // A geometric value does not settle the matter by itself: when geometricMember offers neither
    // function for it, the kind still gets its chance in the finite element column.
    if (const int32_t value = appkeywordvalue(kind, kGeometricColumn); value != 0)
        if (const ItemMember member = geometricMember(value, true); member.inPlace || member.producing)
            return member;
    // These kinds fill the second slot, the producing one, and leave the in-place slot null.
    switch (appkeywordvalue(kind, kFiniteElementColumn)) {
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

constexpr ItemWalk kWalk{memberOf, kOperatorResult, kNotAnItem};

// Entities without a geometry definition: the lookup's status is recorded
// every time, 0 included.
int32_t recordLookup(LpContext* context, LpNode* item, LpNode** newItem, const char* notice, int32_t missing,
                     int32_t (*lookup)(int32_t))
{
    *newItem = nullptr;
    int32_t number = 0;
    // An item without a usable number ends here, before a lookup is made.
    if (const int32_t status = itemNumber(context, item, "Origin", notice, missing, &number); status != 0)
        return status;
    // The caller gets the status of LpaEvalError, not that of the lookup.
    return LpaEvalError(context, "GeometryDefinition", lookup(number), item);
}

} // namespace

extern "C" int32_t LpaEvalGeometry(LpContext* context, LpNode* list, LpNode** result)
{
    return walkItems(context, list, result, kWalk);
}

extern "C" int32_t LpaEvalGeometryNode(LpContext* context, LpNode* item, LpNode** newItem)
{
    *newItem = nullptr;
    // An item that already has an "Origin" ends with status 0 and no new item.
    if (hasSublist(context, "Origin", item))
        return 0;
    DbNodeXyzItem node{};
    if (const int32_t status =
            itemNumber(context, item, "Origin", "LpaEvalGeometryNode is trying to query a node by label: using id instead",
                       kNodeWithoutNumber, &node.id);
        status != 0)
        return status;
    if (const int32_t status = DbGetNodeXyz(&node); status != 0)
        return LpaEvalError(context, "GeometryDefinition", status, item);
    const float xyz[3] = {node.x, node.y, node.z};
    // The three floats go into a new item; the picked one gains no coordinates.
    return newBlobItem(context, "Point", "GeometryDefinition", xyz, newItem);
}

extern "C" int32_t LpaEvalGeometryElement(LpContext* context, LpNode* item, LpNode** newItem)
{
    // lookupElement is called elsewhere with a second argument for the record. The lambda gives it
    // the one-argument form that recordLookup takes, and it captures nothing, so it converts to a
    // plain function pointer.
    return recordLookup(context, item, newItem,
                        "LpaEvalGeometryElement is trying to query an element by label: using id instead",
                        kElementWithoutNumber, [](int32_t id) { return lookupElement(id); });
}

extern "C" int32_t LpaEvalGeometryMPC(LpContext* context, LpNode* item, LpNode** newItem)
{
    return recordLookup(context, item, newItem,
                        "LpaEvalFiniteElementMPC is trying to query a MPC by label: using id instead",
                        kMpcWithoutNumber, lookupMpc);
}

extern "C" int32_t LpaEvalGeometryConnector(LpContext* context, LpNode* item, LpNode** newItem)
{
    return recordLookup(context, item, newItem,
                        "LpaEvalFiniteElementConnector is trying to query a Connector by label: using id instead",
                        kConnectorWithoutNumber, loadConnector);
}
