// The "Label" and "Id" evaluations: every item gains the number it lacks,
// looked up by the one it has, and a sub-entity path of a solid, surface or
// curve turns the item into that face, edge or vertex.
#include "lp/eval/fem_entity_lookups.h"
#include "lp/eval/item_building.h"
#include "lp/eval/item_walk.h"
#include "lp/eval/label_id_members.h"
#include "lp/eval/stored_shapes.h"

#include "db/fem/node_queries.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "lp/main/entity_lookups.h"
#include "lp/main/lp_evaluators.h"

#include <cstring>
#include <string>

using namespace lpeval;

namespace {

constexpr int32_t kGeometricColumn = 3;
constexpr int32_t kFiniteElementColumn = 4;
constexpr int32_t kFrameRecordWords = 16;
// In these records word 0 is the id and word 1 the label; a lookup is given one of them and the
// other is read back.
constexpr int32_t kRecordWords = 17;

// The evaluation that completes labels, or the one that completes ids; the
// tables below hold the label code first.
enum Way { ByLabel = 0, ById = 1 };

// The number that the evaluation has to supply. Errors are recorded under this attribute too,
// which is where recordedCode looks for them.
const char* ownAttribute(Way way)
{
    return way == ByLabel ? "Label" : "Id";
}

const char* otherAttribute(Way way)
{
    return way == ByLabel ? "Id" : "Label";
}

// ---- Kinds without sub-entities -------------------------------------------

enum class Simple { Node, Element, Mpc, Connector, Coord, Vector, Plane, Point };

// Both arrays are indexed by Way. missing is recorded when the item has no usable number to search
// by; notice is printed before the lookup, and null means no notice.
struct SimpleRule {
    int32_t missing[2];
    const char* notice[2];
};

const SimpleRule& ruleOf(Simple kind)
{
    // The enumerator's value is the row index, so the rows must keep the order of Simple, and a
    // new kind needs its row at the same position.
    static const SimpleRule rules[] = {
        {{14000197, 14000178}, {nullptr, "LpaEvalIdNode is trying to query a node by label: using id instead"}},
        {{14000198, 14000179},
         {nullptr, "LpaEvalIdElement is trying to query an element by label: using id instead"}},
        {{14000263, 14000262}, {nullptr, "LpaEvalIdMPC is trying to query a MPC by label: using id instead"}},
        {{14000397, 14000396},
         {nullptr, "LpaEvalIdConnector is trying to query a Connector by label: using id instead"}},
        {{14000196, 14000177},
         {"LpaEvalLabelCoorinateFrame needs to DbGetCoordFrame by id instead of by label!", nullptr}},
        {{14000355, 14000354}, {nullptr, nullptr}},
        {{14000353, 14000352}, {nullptr, nullptr}},
        {{14000189, 14000170}, {nullptr, nullptr}},
    };
    return rules[static_cast<int>(kind)];
}

// Looks the entity up by the number the item has; *number becomes the one it
// gains. False in *appends: the lookup only proves that the entity exists.
int32_t simpleLookup(Simple kind, Way way, int32_t* number, bool* appends)
{
    *appends = true;
    // For nodes and elements *number is left alone, so an item with (Id 12) gains (Label 12) once
    // the lookup has succeeded.
    switch (kind) {
    case Simple::Node: {
        // The node is passed for its number only; the coordinates stay in this local and just the
        // status is used.
        DbNodeXyzItem node{*number, 0, 0, 0};
        return DbGetNodeXyz(&node);
    }
    case Simple::Element:
        return lookupElement(*number);
    case Simple::Mpc:
        *appends = false;
        return lookupMpc(*number);
    case Simple::Connector:
        *appends = false;
        return connectorExists(*number);
    case Simple::Coord: {
        // Frames are found by label whichever number the item has.
        int32_t record[kFrameRecordWords] = {};
        record[1] = *number;
        const int32_t status = DbGetCoordFrame(record);
        // By id, the number that was searched as a label is replaced by the id that the frame
        // record gives back.
        if (way == ById)
            *number = record[0];
        return status;
    }
    case Simple::Vector:
    case Simple::Plane:
    case Simple::Point: {
        const Shape shape = kind == Simple::Vector ? Shape::Vector : kind == Simple::Plane ? Shape::Plane : Shape::Point;
        int32_t record[kRecordWords] = {};
        // The known number goes into its own word and the other is read from the opposite one. By
        // label with Id 4, word 0 is set to 4 and the label comes back in word 1. After a failed
        // lookup the caller does not use *number.
        record[way == ByLabel ? 0 : 1] = *number;
        const int32_t status = lookupStored(shape, way == ByLabel, record);
        *number = record[way == ByLabel ? 1 : 0];
        return status;
    }
    }
    return 0;
}

int32_t simpleMember(LpContext* context, LpNode* item, Simple kind, Way way)
{
    const char* own = ownAttribute(way);
    // An item that already has the number is left as it is, without a check that the entity
    // exists.
    if (hasSublist(context, own, item))
        return 0;
    const SimpleRule& rule = ruleOf(kind);
    // A sublist that is missing and one whose first value is not a string are treated alike: both
    // end in the missing code.
    LpNode* value = hasSublist(context, otherAttribute(way), item) ? sublistValue(context, otherAttribute(way), item)
                                                                   : nullptr;
    if (!value)
        return LpaEvalError(context, own, rule.missing[way], item);
    int32_t number = 0;
    // A number that cannot be read returns its status directly, whereas the missing number above
    // and a failed lookup below are recorded in the item.
    if (const int32_t status = LpAtoi(static_cast<const char*>(value->value), &number); status != 0)
        return status;
    if (rule.notice[way])
        printNotice(rule.notice[way]);
    bool appends = true;
    if (const int32_t status = simpleLookup(kind, way, &number, &appends); status != 0)
        return LpaEvalError(context, own, status, item);
    return appends ? appendNumber(context, item, own, number) : 0;
}

// ---- Solids, surfaces and curves with their sub-entity paths -----------------

struct SubRule {
    Shape shape;
    // Each rule's sub-entity is the next rule's parent: 7 leads to 5, 5 to 3, and 3 to 1. A longer
    // path is followed by evaluating the sub-entity, which applies the next rule.
    int32_t subKind;     // column-3 value of the sub-entity
    int32_t parentKind;  // column-3 value of the shape itself
    // An upper limit on the path numbers that can follow k. Below a solid's face there may still
    // be an edge and a vertex, so it is 2 there.
    int32_t carried;     // context values taken over from the sub-entity
    // The three arrays are indexed by Way: no identification, a path that names nothing, and the
    // code handed to the reading of the sub-entity list.
    int32_t missing[2];
    int32_t bad[2];
    int32_t noMemory[2];
};

constexpr SubRule kSolid{Shape::Solid, 5, 7, 2, {14000194, 14000175}, {14000195, 14000176}, {14000224, 14000222}};
constexpr SubRule kSurface{Shape::Surface, 3, 5, 1, {14000192, 14000173}, {14000193, 14000174}, {14000223, 14000221}};
// The noMemory codes are 0 because a curve's ends are read into a local array and the list that
// would need them is not used.
constexpr SubRule kCurve{Shape::Curve, 1, 3, 1, {14000190, 14000171}, {14000191, 14000172}, {0, 0}};
// A by-label path names one face of at most six.
constexpr int32_t kLabelFaceLimit = 6;

// The code an item recorded as (Error (attribute code)); 0 when none.
int32_t recordedCode(LpContext* context, LpNode* item, const char* attribute)
{
    // The first cell is the kind and is skipped. An element (Error (Label 14000192)) gives
    // 14000192 when attribute is Label. An Error element without a readable, non-zero code for the
    // attribute is passed over and the search goes on.
    for (LpNode* cell = item->next; cell && cell->tag == LP_TAG_CELL; cell = cell->next) {
        LpNode* values = nullptr;
        auto* element = static_cast<LpNode*>(cell->value);
        const auto* tag = element && element->tag == LP_TAG_CELL ? static_cast<const LpNode*>(element->value) : nullptr;
        if (!tag || tag->tag != LP_TAG_ATOM || tag->type != LP_STRING ||
            std::strcmp(static_cast<const char*>(tag->value), "Error") != 0)
            continue;
        if (LpaSearchForAttribute(context, attribute, element, &values) != 0 || !values || values->tag != LP_TAG_CELL)
            continue;
        const auto* atom = static_cast<const LpNode*>(values->value);
        int32_t code = 0;
        if (atom && atom->tag == LP_TAG_ATOM && atom->type == LP_STRING &&
            LpAtoi(static_cast<const char*>(atom->value), &code) == 0 && code != 0)
            return code;
    }
    return 0;
}

// The id of the sub-entity that k names, with the rest of the path in
// *rest; *subId 0 or less for a vertex without a point.
int32_t subEntityOf(LpContext* context, LpNode* item, const SubRule& rule, Way way, int32_t parent, const char* path,
                    SubEntityList& list, int32_t* subId, const char** rest)
{
    // path starts after the dot that follows the parent's number. For "2.3.1", k is 2 and *rest
    // points at ".3.1".
    int32_t k = 0;
    if (const int32_t status = LpAtoi(path, &k); status != 0)
        return status;
    *rest = afterNumber(path);
    // Only by-id paths of solids and surfaces may have further steps, which the caller hands to
    // the sub-entity. By label, "2.3" is refused, as is a second step after a curve's vertex.
    const bool pathGoesOn = way == ById && rule.shape != Shape::Curve && **rest == '.';
    if (**rest != '\0' && !pathGoesOn)
        return LpaEvalError(context, ownAttribute(way), rule.bad[way], item);
    if (rule.shape == Shape::Curve) {
        // k indexes the array below, where slot 0 holds the curve itself, so values other than 1
        // and 2 must be turned away first.
        if (k != 1 && k != 2)
            return LpaEvalError(context, ownAttribute(way), rule.bad[way], item);
        // The curve's id goes in through slot 0 and its two ends come back in slots 1 and 2.
        int32_t vertices[3] = {parent, 0, 0};
        if (const int32_t status = LpGetCurveIdList(vertices, 2); status != 0)
            return status;
        *subId = vertices[k];
        return 0;
    }
    int32_t count = 0;
    if (const int32_t status = SubEntityList::count(rule.shape, parent, &count); status != 0)
        return status;
    // For a solid with ten faces, face 8 is accepted by id but refused by label, where the limit
    // is 6. The check against count still applies to a solid with fewer than six.
    const int32_t limit = way == ByLabel && rule.shape == Shape::Solid ? kLabelFaceLimit : count;
    if (k < 1 || k > count || k > limit)
        return LpaEvalError(context, ownAttribute(way), rule.bad[way], item);
    // The list must be read before an id is taken from it. k counts from 1 and the list from 0,
    // hence k - 1 below.
    if (const int32_t status = list.read(rule.shape, parent, count, rule.noMemory[way]); status != 0)
        return status;
    *subId = list.id(k - 1);
    return 0;
}

// The context values of a by-id rewrite: k, then those the sub-entity
// carries.
int32_t appendParse(LpContext* context, LpNode* item, const SubRule& rule, int32_t parent, int32_t k, LpNode* sub)
{
    // These sublists keep where the rewritten item came from, since its kind and number no longer
    // show it: the parent's kind, the parent's id and the path within the parent.
    int32_t status = appendNumber(context, item, "ParseClass", kGeometricColumn);
    if (status == 0)
        status = appendNumber(context, item, "ParseSubclass", rule.parentKind);
    if (status == 0)
        status = appendNumber(context, item, "ParseSubclassId", parent);
    if (status != 0)
        return status;
    char number[12];
    LpIntToText(k, number);
    std::string values = number;
    LpNode* carried = nullptr;
    // A sub-entity that was not reached by a longer path has no such sublist; the pointer is then
    // cleared and the text is k alone.
    if (LpaSearchForAttribute(context, "ParseSubclassTopologicalContext", sub, &carried) != 0)
        carried = nullptr;
    // For a solid path 2.3.1, the curve step yields "1", the surface step "3 1" and the solid step
    // "2 3 1". An atom that is not a string adds nothing but still counts towards the limit.
    for (int32_t i = 0; i < rule.carried && carried && carried->tag == LP_TAG_CELL; ++i, carried = carried->next) {
        const auto* atom = static_cast<const LpNode*>(carried->value);
        if (atom->tag == LP_TAG_ATOM && atom->type == LP_STRING)
            values += std::string(" ") + static_cast<const char*>(atom->value);
    }
    return appendText(context, item, "ParseSubclassTopologicalContext", values.c_str());
}

// An item without a path gains its missing number from the stored record. With a path, the first
// step is resolved to a sub-entity, that one is evaluated in the same way, and the item is
// rewritten from the result.
int32_t subEntityMember(LpContext* context, LpNode* item, const SubRule& rule, Way way)
{
    const char* own = ownAttribute(way);
    const Identity identity = identityOf(context, item, "Id", "Label");
    if (!identity.value)
        return LpaEvalError(context, own, rule.missing[way], item);
    const bool byId = std::strcmp(identity.attribute, "Id") == 0;
    const auto* text = static_cast<const char*>(identity.value->value);
    // The number is read up to the first dot, so "5.2.1" looks up entity 5, by id or by label
    // depending on which attribute held it.
    int32_t record[kRecordWords] = {};
    if (const int32_t status = LpAtoi(text, &record[byId ? 0 : 1]); status != 0)
        return status;
    const char* dot = std::strchr(text, '.');
    // With a path the work goes on even if the attribute is present, because the item still has to
    // become the sub-entity.
    if (!dot && hasSublist(context, own, item))
        return 0;
    if (const int32_t status = lookupStored(rule.shape, byId, record); status != 0)
        return LpaEvalError(context, own, status, item);
    if (!dot)
        return appendNumber(context, item, own, record[way == ByLabel ? 1 : 0]);

    // The lookup has filled in the id even when the item gave a label; the sub-entity queries and
    // ParseSubclassId use the id.
    const int32_t parent = record[0];
    SubEntityList list;
    int32_t subId = 0;
    const char* rest = "";
    if (const int32_t status = subEntityOf(context, item, rule, way, parent, dot + 1, list, &subId, &rest);
        status != 0)
        return status;
    // By label, a curve end without a point leaves the item unchanged and counts as success.
    if (way == ByLabel && rule.shape == Shape::Curve && subId <= 0)
        return 0;
    char number[12];
    LpIntToText(subId, number);
    LpNode* sub = nullptr;
    // Column-6 values that make the nested evaluation run the same way as this one, so the
    // sub-entity comes back with the attribute that is read from it below.
    const int32_t attribute = way == ByLabel ? 2 : 1;
    if (const int32_t status = evaluateSubEntity(context, nullptr, attribute, rule.subKind,
                                                 std::string(number) + (way == ById ? rest : ""), &sub);
        status != 0)
        return status;
    // A sub-entity that could not be completed leaves the item as it was,
    // with the sub-entity's failure.
    const int32_t failed = sub ? recordedCode(context, sub, own) : 0;
    // The sub-entity's own code is recorded when it has one. The missing code stands in when there
    // is no sub-entity, or when it came back without the wanted number.
    if (!sub || failed != 0 || !sublistValue(context, own, sub))
        return LpaEvalError(context, own, failed != 0 ? failed : rule.missing[way], item);
    if (const int32_t status = rewriteAs(context, item, sub, identity.attribute, own); status != 0)
        return status;
    if (way == ByLabel)
        return 0;
    int32_t k = 0;
    // rewriteAs exchanged the value pointer and left the old text untouched, so dot still points
    // into the path. This number was already read successfully in subEntityOf, so the status is
    // not looked at again.
    LpAtoi(dot + 1, &k);
    return appendParse(context, item, rule, parent, k, sub);
}

// ---- Dispatch -----------------------------------------------------------------

struct Members {
    InPlaceMember point, curve, surface, solid, coord, vector, plane, node, element, mpc, connector;
    // Refusal codes for kinds that have no member in these evaluations; the walk ends with the
    // code.
    int32_t pointImmediate, screenPick, axis, vectorImmediate, otherGeometric, otherFiniteElement;
};

// The values are positional: eleven members, then six codes, in the order of the fields of
// Members. Two exchanged members of the same type would still compile.
constexpr Members kLabelMembers{LpaEvalLabelPoint,      LpaEvalLabelCurve,  LpaEvalLabelSurface, LpaEvalLabelSolid,
                                LpaEvalLabelCoorinateFrame, LpaEvalLabelVector, LpaEvalLabelPlane, LpaEvalLabelNode,
                                LpaEvalLabelElement,    LpaEvalLabelMPC,    LpaEvalLabelConnector,
                                14000182,               14000181,           14000185,            14000183,
                                14000186,               14000187};
constexpr Members kIdMembers{LpaEvalIdPoint,      LpaEvalIdCurve,  LpaEvalIdSurface, LpaEvalIdSolid,
                             LpaEvalIdCoorinateFrame, LpaEvalIdVector, LpaEvalIdPlane, LpaEvalIdNode,
                             LpaEvalIdElement,    LpaEvalIdMPC,    LpaEvalIdConnector,
                             14000163,            14000162,        14000166,         14000164,
                             14000167,            14000168};

ItemMember memberIn(const Members& m, const char* kind)
{
    const auto refused = [](int32_t code) { return ItemMember{nullptr, nullptr, false, code}; };
    // The geometric column is tried first, and 0 means that the kind is not a keyword there, so
    // the finite element column is tried next. A kind unknown to both gives an empty member, which
    // the walk reports as notAnItem.
    switch (appkeywordvalue(kind, kGeometricColumn)) {
    case 0:
        break;
    case 1:
        return {m.point};
    case 3:
        return {m.curve};
    case 5:
        return {m.surface};
    case 7:
        return {m.solid};
    case 9:
        return refused(m.pointImmediate);
    case 10:
        return refused(m.screenPick);
    case 11:
        return {m.coord};
    case 12:
        return {m.vector};
    case 13:
        return refused(m.axis);
    case 14:
        return refused(m.vectorImmediate);
    case 16:
        return {m.plane};
    default:
        return refused(m.otherGeometric);
    }
    switch (appkeywordvalue(kind, kFiniteElementColumn)) {
    case 0:
        return {};
    case 1:
        return {m.node};
    case 2:
        return {m.element};
    case 3:
        return {m.mpc};
    case 4:
        return {m.connector};
    default:
        return refused(m.otherFiniteElement);
    }
}

// The lambda captures nothing, so it converts to the plain function pointer that ItemWalk holds.
// The first code is for an operator result that opens with an atom, the second for an element that
// is not an item.
constexpr ItemWalk kLabelWalk{[](const char* kind) { return memberIn(kLabelMembers, kind); }, 14000180, 14000188};
constexpr ItemWalk kIdWalk{[](const char* kind) { return memberIn(kIdMembers, kind); }, 14000161, 14000169};

} // namespace

extern "C" int32_t LpaEvalLabel(LpContext* context, LpNode* list, LpNode** result)
{
    return walkItems(context, list, result, kLabelWalk);
}

extern "C" int32_t LpaEvalId(LpContext* context, LpNode* list, LpNode** result)
{
    return walkItems(context, list, result, kIdWalk);
}

// Defines the by-label and by-id entry points of one kind, with the C linkage under which
// label_id_members.h declares them. The tables above can name them before this point because of
// those declarations.
#define LP_SIMPLE_MEMBERS(suffix, kind)                                                                             \
    extern "C" int32_t LpaEvalLabel##suffix(LpContext* context, LpNode* item)                                       \
    {                                                                                                               \
        return simpleMember(context, item, kind, ByLabel);                                                          \
    }                                                                                                               \
    extern "C" int32_t LpaEvalId##suffix(LpContext* context, LpNode* item)                                          \
    {                                                                                                               \
        return simpleMember(context, item, kind, ById);                                                             \
    }
// The same pair for kinds with sub-entity paths; the second argument is a SubRule instead of a
// Simple value.
#define LP_SUB_ENTITY_MEMBERS(suffix, rule)                                                                         \
    extern "C" int32_t LpaEvalLabel##suffix(LpContext* context, LpNode* item)                                       \
    {                                                                                                               \
        return subEntityMember(context, item, rule, ByLabel);                                                       \
    }                                                                                                               \
    extern "C" int32_t LpaEvalId##suffix(LpContext* context, LpNode* item)                                          \
    {                                                                                                               \
        return subEntityMember(context, item, rule, ById);                                                          \
    }

// The suffix becomes part of the function names, so it has to match the header's spelling exactly,
// CoorinateFrame included. These lines stay outside the unnamed namespace so that the definitions
// are the declared global functions.
LP_SIMPLE_MEMBERS(Node, Simple::Node)
LP_SIMPLE_MEMBERS(Element, Simple::Element)
LP_SIMPLE_MEMBERS(MPC, Simple::Mpc)
LP_SIMPLE_MEMBERS(Connector, Simple::Connector)
LP_SIMPLE_MEMBERS(CoorinateFrame, Simple::Coord)
LP_SIMPLE_MEMBERS(Vector, Simple::Vector)
LP_SIMPLE_MEMBERS(Plane, Simple::Plane)
LP_SIMPLE_MEMBERS(Point, Simple::Point)
LP_SUB_ENTITY_MEMBERS(Solid, kSolid)
LP_SUB_ENTITY_MEMBERS(Surface, kSurface)
LP_SUB_ENTITY_MEMBERS(Curve, kCurve)
