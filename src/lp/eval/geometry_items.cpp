// Evaluation of stored points, curves, surfaces, solids and vectors named by
// id or label, with the road down a curve's vertices, a surface's edges and
// a solid's faces.
#include "lp/eval/geometry_evaluators.h"
#include "lp/eval/item_building.h"
#include "lp/eval/stored_shapes.h"

#include "db/util/persistent_segment.h"
#include "lp/main/entity_lookups.h"
#include "lp/main/lp_state.h"
#include "sgm/db/float_eval.h"

#include <cstring>
#include <iterator>
#include <string>

using namespace lpeval;

namespace {

// Evaluates stored geometry named by id or label. evaluateStored finds the database record,
// follows the persistent pointer in it to the geometry blob and appends sublists taken from both;
// evaluatedEnd adds the points that depend on the shape. When the text of a curve, surface or
// solid contains a ".", subEntityRoad takes over: it replaces the first step by the sub-entity's
// own id, has that evaluated as a nested item and takes over the outcome, so a long path is
// resolved one step at a time. ruleOf holds the numbers in which the shapes differ.
constexpr int32_t kNoResultItem = 14000013;
constexpr int32_t kBadVertex = 14000022;
constexpr int32_t kBadEdge = 14000024;
constexpr int32_t kBadFace = 14000026;
constexpr int32_t kNoEdgeMemory = 14000219;
constexpr int32_t kNoFaceMemory = 14000220;
constexpr int32_t kCurveEvalFailed = 14000356;
constexpr int32_t kSurfaceEvalFailed = 14000357;
constexpr int32_t kGeometryDefinition = 3;

struct ShapeRule {
    // Recorded when an item has neither an "Id" nor a "Label" to go by.
    int32_t missingCode;
    int32_t recordWords;
    int32_t blobWord;  // where the blob's persistent pointer starts
    int32_t kindValue; // keyword column 3
};

// Rows are picked by the numeric value of Shape, so the table must keep the order of that
// enumeration, and a new shape needs its row at the matching place.
const ShapeRule& ruleOf(Shape shape)
{
    static const ShapeRule rules[] = {
        {14000020, 10, 5, 1}, {14000021, 17, 8, 3}, {14000023, 17, 9, 5}, {14000025, 14, 9, 7}, {14000038, 7, 5, 12}, {14000351, 7, 5, 16},
    };
    return rules[static_cast<int>(shape)];
}

// Tells whether a blob's type code belongs to the given shape; evaluateStored passes the answer to
// geometryTypeName along with the code. The surface codes have a gap: 1037 and 1042 count, 1040
// does not.
bool typeOfKind(Shape shape, int32_t code)
{
    switch (shape) {
    case Shape::Point:
        return code == 10;
    case Shape::Curve:
        return code >= 101 && code <= 120;
    case Shape::Surface:
        return (code >= 1001 && code <= 1037) || (code >= 1042 && code <= 1050);
    case Shape::Solid:
        return code >= 2001 && code <= 2020;
    case Shape::Vector:
        return code == 30;
    case Shape::Plane:
        return code == 20;
    }
    return false;
}

// Turns item into the sub-entity that the text after the id's first "."
// names. fromLabel: the number came from the Label sublist.
int32_t subEntityRoad(LpContext* context, LpNode* item, Shape shape, int32_t id, const char* path,
                      bool fromLabel)
{
    int32_t k = 0;
    if (const int32_t status = LpAtoi(path, &k); status != 0)
        return status;
    // rest keeps its leading ".", so it can be joined to another id as it stands.
    const char* rest = afterNumber(path);
    int32_t subId = 0;
    int32_t subKind = 0;
    SubEntityList arrays;
    if (shape == Shape::Curve) {
        // A vertex ends the road: "5.2" is accepted for curve 5, "5.2.1" is not.
        if (*rest != '\0' || (k != 1 && k != 2))
            return recordTwoErrors(context, kBadVertex, item);
        // Entry 0 carries the curve's id, and the ids of its two ends are read from the entries
        // behind it, so k indexes the list without an offset.
        int32_t list[3] = {id, 0, 0};
        if (const int32_t status = LpGetCurveIdList(list, 2); status != 0)
            return status;
        subId = list[k];
        subKind = ruleOf(Shape::Point).kindValue;
    } else {
        const bool surface = shape == Shape::Surface;
        int32_t count = 0;
        if (const int32_t status = SubEntityList::count(shape, id, &count); status != 0)
            return status;
        // After an edge or face number the text may end or go on with another "."; "7.3x" is
        // refused. The range is checked before the ids are read, and the index k - 1 below relies
        // on it.
        if ((*rest != '\0' && *rest != '.') || k < 1 || k > count)
            return recordTwoErrors(context, surface ? kBadEdge : kBadFace, item);
        if (const int32_t status = arrays.read(shape, id, count, surface ? kNoEdgeMemory : kNoFaceMemory);
            status != 0)
            return status;
        subId = arrays.id(k - 1);
        subKind = ruleOf(surface ? Shape::Curve : Shape::Surface).kindValue;
    }

    char number[12];
    LpIntToText(subId, number);
    LpNode* r = nullptr;
    const int32_t nested = evaluateSubEntity(context, item, kGeometryDefinition, subKind, std::string(number) + rest, &r);
    // Without a nested item there is nothing to turn into: the item says so.
    if (nested != 0 || !r)
        return recordTwoErrors(context, nested != 0 ? nested : kNoResultItem, item);
    // An item read by label had no "Id" of its own, so rewriteAs is told which sublist held the
    // typed path.
    if (const int32_t status = rewriteAs(context, item, r, fromLabel ? "Label" : "Id", "Id"); status != 0)
        return status;
    static const char* const kCurveTakes[] = {"GeometryInNativeForm", "GeometryDefinition", "Label",
                                              "EvaluatedPoint"};
    static const char* const kFaceTakes[] = {"GeometryInNativeForm",    "GeometryDefinition", "GeometryType",
                                             "GeometryCompanyOfOrigin", "Label",              "EvaluatedPoint"};
    // A vertex passes on four sublists; an edge or a face passes on its type and company of origin
    // as well.
    const bool curve = shape == Shape::Curve;
    const char* const* takes = curve ? kCurveTakes : kFaceTakes;
    const size_t count = curve ? std::size(kCurveTakes) : std::size(kFaceTakes);
    for (size_t i = 0; i < count; ++i)
        if (const int32_t status = appendSame(context, item, takes[i], r); status != 0)
            return status;
    return 0;
}

// A float parameter sublist: 1 when absent, else the coercion's status.
int32_t parameter(LpContext* context, LpNode* item, const char* name, float* value, bool* present)
{
    LpNode* values = nullptr;
    *present = LpaSearchForAttribute(context, name, item, &values) == 0 && values && values->tag == LP_TAG_CELL;
    // A missing sublist, or one whose value is no list, gives status 0 and leaves *value as it
    // was. Callers can tell absence by *present alone.
    if (!*present)
        return 0;
    int32_t length = 0;
    return LpCOERCE(static_cast<LpNode*>(values->value), LP_WANT_FLOAT, 4, value, &length);
}

// Reads the blob by words: 0 is the type code, 1 the length, 2 the company. Points keep their
// coordinates in words 3 to 5, vectors and planes their base there and their displacement in words
// 6 to 8.
int32_t evaluatedEnd(LpContext* context, LpNode* item, Shape shape, const int32_t* blob)
{
    switch (shape) {
    case Shape::Point:
        return appendBlob(context, item, "EvaluatedPoint", blob + 3, 12);
    case Shape::Curve:
    case Shape::Surface: {
        float u = 0;
        float v = 0;
        bool present = false;
        // Without a "u" there is no place to evaluate, so the item ends with status 0 and no
        // "EvaluatedPoint".
        if (const int32_t status = parameter(context, item, "u", &u, &present); status != 0 || !present)
            return status;
        float point[12] = {};
        int32_t evaluated = 0;
        const int32_t level = 0;
        if (shape == Shape::Curve) {
            SgmEvalCurveFloat(blob, &u, &level, point, &evaluated);
            if (evaluated != 0)
                return kCurveEvalFailed;
        } else {
            // A surface needs both parameters; a "u" without a "v" also ends with status 0 and no
            // point.
            if (const int32_t status = parameter(context, item, "v", &v, &present); status != 0 || !present)
                return status;
            SgmEvalSurfaceFloat(blob, &u, &v, &level, point, &evaluated);
            if (evaluated != 0)
                return kSurfaceEvalFailed;
        }
        return appendBlob(context, item, "EvaluatedPoint", point, 12);
    }
    case Shape::Vector:
    case Shape::Plane: {
        float displacement[3];
        float base[3];
        // The blob is typed as int32_t, and copying the bytes reads them as floats without
        // breaking the aliasing rules.
        std::memcpy(displacement, blob + 6, 12);
        std::memcpy(base, blob + 3, 12);
        // Base (1, 0, 0) with displacement (0, 0, 2) gives the tip (1, 0, 2).
        const float tip[3] = {base[0] + displacement[0], base[1] + displacement[1], base[2] + displacement[2]};
        int32_t status = appendBlob(context, item, "Displacement", displacement, 12);
        if (status == 0)
            status = appendBlob(context, item, "Base", base, 12);
        if (status == 0)
            status = appendBlob(context, item, "Tip", tip, 12);
        return status;
    }
    case Shape::Solid:
        break;
    }
    return 0;
}

// The frame that stored points, curves, surfaces, solids and vectors share.
int32_t evaluateStored(LpContext* context, LpNode* item, Shape shape)
{
    // Either sublist shows that the item already has its geometry; going on would append the
    // sublists a second time.
    if (hasSublist(context, "GeometryInNativeForm", item) || hasSublist(context, "GeometryDefinition", item))
        return 0;
    const ShapeRule& rule = ruleOf(shape);
    // An "Id" wins when the item has both; the label is read only in its absence.
    LpNode* number = sublistValue(context, "Id", item);
    const bool byId = number != nullptr;
    if (!byId)
        number = sublistValue(context, "Label", item);
    if (!number)
        return recordTwoErrors(context, rule.missingCode, item);
    const char* text = static_cast<const char*>(number->value);
    int32_t record[17] = {};
    // The number goes into word 0 as an id or into word 1 as a label, and byId tells lookupStored
    // which of the two to search by. After the lookup both words are read as the entity's id and
    // label.
    if (const int32_t status = LpAtoi(text, &record[byId ? 0 : 1]); status != 0)
        return status;
    if (const int32_t status = lookupStored(shape, byId, record); status != 0)
        return recordTwoErrors(context, status, item);
    // The parent is looked up first, so the road starts from the id in record[0] even when the
    // text held a label. For points, vectors and planes a "." is not followed.
    if (shape == Shape::Curve || shape == Shape::Surface || shape == Shape::Solid)
        if (const char* dot = std::strchr(text, '.'))
            return subEntityRoad(context, item, shape, record[0], dot + 1, !byId);

    LpNode* found = nullptr;
    // An item picked by label gains its id here, and one picked by id its label, unless the record
    // has -1 in the label's word.
    if (LpaSearchForTagAndAttribute(context, "Id", item, &found) != 0)
        if (const int32_t status = appendNumber(context, item, "Id", record[0]); status != 0)
            return status;
    if (record[1] != -1 && LpaSearchForTagAndAttribute(context, "Label", item, &found) != 0)
        if (const int32_t status = appendNumber(context, item, "Label", record[1]); status != 0)
            return status;

    void* address = nullptr;
    // Two neighbouring record words form the pointer, words 8 and 9 for a curve. They are filled
    // by the lookup, so this cannot move above it.
    const DbPersistentPtr pointer{record[rule.blobWord], record[rule.blobWord + 1]};
    if (const int32_t status = dbAddressForRead(pointer, &address); status != 0)
        return status;
    const auto* blob = static_cast<const int32_t*>(address);
    // blob[1] counts words of 4 bytes: a 9 there means that 36 bytes are appended.
    int32_t status = appendBlob(context, item, "GeometryInNativeForm", blob, 4 * blob[1]);
    // A plane's normal is the same three words that evaluatedEnd appends as "Displacement".
    if (status == 0 && shape == Shape::Plane)
        status = appendBlob(context, item, "Normal", blob + 6, 12);
    if (status == 0)
        status = appendText(context, item, "GeometryType", geometryTypeName(blob[0], typeOfKind(shape, blob[0])));
    if (status == 0)
        status = appendText(context, item, "GeometryCompanyOfOrigin", companyName(blob[2]));
    if (status != 0)
        return status;
    return evaluatedEnd(context, item, shape, blob);
}

} // namespace

extern "C" int32_t LpaEvalGeometryPoint(LpContext* context, LpNode* item)
{
    return evaluateStored(context, item, Shape::Point);
}

extern "C" int32_t LpaEvalGeometryCurve(LpContext* context, LpNode* item)
{
    return evaluateStored(context, item, Shape::Curve);
}

// This name and the solid's begin with "Lp", not "Lpa". With C linkage the spelling is the symbol,
// so it must match the header.
extern "C" int32_t LpEvalGeometrySurface(LpContext* context, LpNode* item)
{
    return evaluateStored(context, item, Shape::Surface);
}

extern "C" int32_t LpEvalGeometrySolid(LpContext* context, LpNode* item)
{
    return evaluateStored(context, item, Shape::Solid);
}

extern "C" int32_t LpaEvalGeometryVector(LpContext* context, LpNode* item)
{
    return evaluateStored(context, item, Shape::Vector);
}

extern "C" int32_t LpaEvalGeometryPlane(LpContext* context, LpNode* item)
{
    return evaluateStored(context, item, Shape::Plane);
}
