// Constructions of points on curves and surfaces: at given parameters,
// nearest to a point, along the current view, where a curve meets a surface
// and where two curves come closest; and the curve or surface annotated with
// the parameters of the point nearest to a given point.
#include "lp/construct/construct_frame.h"

#include "db/geometry/geometry_by_label.h"
#include "db/graphics/views.h"
#include "lp/main/entity_lookups.h"
#include "lp/main/lp_evaluators.h"
#include "lp/main/lp_lists.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/intersect_kernel.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace lpconstruct;

namespace {

// Three arguments, yet one code in each braced list: those lists cover the surface alone. The two
// parameters go through readParameter, which is handed its codes from the constants below.
constexpr Method kUVSurfacePoint{3, {kSurface, kParameter, kParameter}, 14000323, 14000324, {14000325},
                                 {14000326}, {14000331}};
constexpr int32_t kUMalformedOnSurface = 14000327;
constexpr int32_t kUOutsideOnSurface = 14000328;
constexpr int32_t kVMalformed = 14000329;
constexpr int32_t kVOutside = 14000330;
constexpr int32_t kSurfaceEvaluationFailed = 14000332;
constexpr Method kUCurvePoint{2, {kCurve, kParameter}, 14000315, 14000316, {14000317}, {14000318}, {14000321}};
constexpr int32_t kUMalformedOnCurve = 14000319;
constexpr int32_t kUOutsideOnCurve = 14000320;
constexpr int32_t kCurveEvaluationFailed = 14000322;
constexpr Method kPointCurvePoint{
    2, {kPoint, kCurve}, 14000247, 14000248, {14000249, 14000250}, {14000251, 14000252}, {14000253, 14000254}};
constexpr Method kPointSurfacePoint{
    2, {kPoint, kSurface}, 14000273, 14000274, {14000275, 14000276}, {14000277, 14000278}, {14000279, 14000280}};
constexpr Method kCurveSurfacePoint{
    2, {kCurve, kSurface}, 14000264, 14000265, {14000266, 14000267}, {14000268, 14000269}, {14000270, 14000271}};
constexpr int32_t kNoIntersection = 14000272;
constexpr Method k2CurvePoint{
    2, {kCurve, kCurve}, 14000079, 14000080, {14000081, 14000082}, {14000083, 14000084}, {14000095, 14000096}};
constexpr Method kPointCurveUOnCurve{
    2, {kPoint, kCurve}, 14000227, 14000228, {14000229, 14000230}, {14000231, 14000232}, {14000233, 14000234}};
// The status of constructOnEntity when the curve argument carries neither an Id nor a Label;
// kSurfaceWithoutNumber is its counterpart for surfaces.
constexpr int32_t kCurveWithoutNumber = 14000259;
constexpr Method kPointSurfaceUVOnSurface{
    2, {kPoint, kSurface}, 14000237, 14000238, {14000239, 14000240}, {14000241, 14000242}, {14000243, 14000244}};
constexpr int32_t kSurfaceWithoutNumber = 14000260;

constexpr int32_t kAttributeColumn = 6;
constexpr int32_t kU = 28;
constexpr int32_t kV = 29;
constexpr int32_t kCartesianPoint = 10;
// Three header words and three coordinates of four bytes, 24 bytes in all. The block states this
// count in its second word, so the two have to change together.
constexpr int32_t kPointWords = 6;
constexpr float kIntersectionTolerance = 0.005f;
// One buffer of this size serves the curve and the surface lookups alike, by id and by label, so
// it has to suit whichever of the four is called.
constexpr int32_t kRecordWords = 17;

// The number of a parameter argument (keyword x): 0, the reader's status,
// or the method's code for a malformed argument or one outside [0, 1].
int32_t readParameter(const LpNode* argument, int32_t keyword, int32_t malformed, int32_t outside, float* value)
{
    // The argument has to be a list of exactly two values, the keyword and one number. With
    // keyword u, (u 0.25) stores 0.25 and returns 0, (u 1.5) returns outside, and (u) or (v 0.25)
    // returns malformed.
    if (!lpiscell(argument))
        return malformed;
    const auto* word = static_cast<const LpNode*>(argument->value);
    if (!word || word->tag != LP_TAG_ATOM || word->type != LP_STRING ||
        appkeywordvalue(static_cast<const char*>(word->value), kAttributeColumn) != keyword ||
        LpCOUNT(argument) != 2)
        return malformed;
    // The count of 2 tested above is what makes argument->next valid here.
    const auto* number = static_cast<const LpNode*>(argument->next->value);
    if (!number || number->tag != LP_TAG_ATOM)
        return malformed;
    // A failed conversion keeps the reader's own status, so a caller can tell it from the
    // malformed code.
    int32_t count = 0;
    if (const int32_t status = LpCOERCE_TO_ARRAY(number, 1, value, &count); status != 0)
        return status;
    if (count != 1)
        return malformed;
    // Both ends belong to the range. A NaN fails both comparisons and so counts as outside. The
    // number is already in *value by then, so callers must look at the status before using it.
    return *value >= 0 && *value <= 1 ? 0 : outside;
}

struct PointBlock {
    int32_t words[kPointWords];
};

PointBlock pointBlock(const float* xyz)
{
    PointBlock block{{kCartesianPoint, kPointWords, kOwnCompany}};
    // The coordinates are stored bit for bit as floats in integer words. Assigning them would
    // convert instead: 2.5 would become the integer 2.
    std::memcpy(block.words + 3, xyz, 12);
    return block;
}

int32_t startPoint(Frame& frame, LpNode** result, const float* xyz)
{
    const PointBlock block = pointBlock(xyz);
    return frame.start(result, "Point", {{"GeometryInNativeForm", block.words, sizeof block.words}});
}

// (Kind 1) (KindList id) when the argument's id is known.
struct Source {
    const char* kind;
    bool known;
    int32_t id;
};

// An argument without a known id is no error: known stays false and the item is later built
// without that source pair.
Source sourceOf(Frame& frame, int32_t i, const char* kind)
{
    Source source{kind, false, 0};
    source.known = frame.sourceId(i, &source.id);
    return source;
}

int32_t addSource(Frame& frame, const Source& source)
{
    // An unknown id gives status 0, so the chain of additions goes on as if the pair had been
    // written.
    return source.known ? frame.addSources(source.kind, {source.id}) : 0;
}

int32_t addSources(Frame& frame, const Source& first, const Source& second)
{
    const int32_t status = addSource(frame, first);
    return status != 0 ? status : addSource(frame, second);
}

// The Point item of q, then the source pairs of the two arguments.
int32_t pointItem(Frame& frame, LpNode** result, const float* q, const Source& first, const Source& second)
{
    const int32_t status = startPoint(frame, result, q);
    return status != 0 ? status : addSources(frame, first, second);
}

// The point where the view line through p meets the surface, or the
// nearest surface point when it meets it in neither direction.
void alongView(const float* p, const float* direction, const int32_t* surface, float* u, float* v, float* q)
{
    int32_t status = 0;
    SRF_PROJECT_POINT_ALONG(p, direction, surface, u, v, q, &status);
    if (status == 0)
        return;
    // The first call looked along the given direction without success, so the same line is tried
    // the other way: a direction of (0, 0, 1) becomes one of length 1 towards negative z.
    float reverse[3];
    for (int c = 0; c < 3; ++c)
        reverse[c] = static_cast<float>(double(direction[c]) * -1.0);
    SRF_PROJECT_POINT_ALONG(p, reverse, surface, u, v, q, &status);
    if (status == 0)
        return;
    // The projection fills a larger array whose first three floats are the point. It needs room of
    // its own because q holds just three floats; 12 bytes are then copied out.
    float values[12] = {};
    SRF_PROJECT_POINT_R(p, surface, u, v, values);
    std::memcpy(q, values, 12);
}

// The curve or surface with its number, a copy of its geometry sublists,
// the parameters of the nearest point and the point itself.
struct OnEntity {
    const char* kind;
    int32_t noNumber;
    // Both lookups work in place on the record: byId takes its key from word 0, byLabel from word
    // 1. After the call constructOnEntity reads the id from word 0 and the label from word 1.
    int32_t (*byId)(int32_t* record);
    int32_t (*byLabel)(int32_t* record);
    const char* sourceKind;
};

int32_t surfaceById(int32_t* record)
{
    return DbGetSurfaceById(record);
}

constexpr OnEntity kOnCurve{"Curve", kCurveWithoutNumber, LpGetCurveRecord, DbGetCurveByLabel, "Curve"};
constexpr OnEntity kOnSurface{"Surface", kSurfaceWithoutNumber, surfaceById, DbGetSrfByLabel, "Surface"};

// The text has a fixed six decimals, so 0.25 becomes 0.250000 and anything finer is lost. The
// largest float needs 39 digits, a sign, the point and six decimals, 47 characters, which fits the
// buffer.
std::string sixDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    return text;
}

// Argument 0 is the point and argument 1 the curve or surface. The nearest point is computed
// first, then a new item of the entity's kind is started and filled with the number, the copied
// geometry, the parameters, the point and the sources, in that order.
int32_t constructOnEntity(LpContext* context, LpNode* arguments, LpNode** result, bool surface)
{
    const OnEntity& on = surface ? kOnSurface : kOnCurve;
    Frame frame(context, surface ? kPointSurfaceUVOnSurface : kPointCurveUOnCurve);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float p[3];
    int32_t* blob = nullptr;
    if (const int32_t status = frame.readPointAndNative(0, 1, p, &blob); status != 0)
        return status;
    const Source point = sourceOf(frame, 0, "Point");
    const Source entity = sourceOf(frame, 1, on.sourceKind);
    float u = -1, v = -1, q[3] = {};
    if (surface) {
        float values[12] = {};
        SRF_PROJECT_POINT_R(p, blob, &u, &v, values);
        std::memcpy(q, values, 12);
    } else {
        CRV_PROJECT_POINT(p, blob, &u, q);
    }
    // The item starts without sublists because their content depends on which of Id and Label the
    // entity argument has, which is found out next.
    if (const int32_t status = frame.start(result, on.kind, {}); status != 0)
        return status;
    LpNode* item = frame.item(1);
    LpNode* values = nullptr;
    // Both searches write to the same variable, so after them values no longer tells which sublist
    // it belongs to. Here just the two flags count; the sublist wanted is searched for again
    // below.
    const bool hasId = LpaSearchForAttribute(context, "Id", item, &values) == 0;
    const bool hasLabel = LpaSearchForAttribute(context, "Label", item, &values) == 0;
    if (!hasId && !hasLabel)
        return on.noNumber;
    // The word not read stays -1, so that a failed lookup writes no stale
    // number.
    int32_t record[kRecordWords];
    for (int32_t& word : record)
        word = -1;
    LpaSearchForAttribute(context, hasId ? "Id" : "Label", item, &values);
    // Checked step by step, since the sublist may be empty or hold something other than a string:
    // the text is taken only from a string atom.
    const auto* number = lpiscell(values) ? static_cast<const LpNode*>(values->value) : nullptr;
    const char* text = number && number->tag == LP_TAG_ATOM && number->type == LP_STRING
                           ? static_cast<const char*>(number->value)
                           : "";
    int32_t read = 0;
    LpAtoi(text, &read);
    // The key goes to the word its lookup reads, and an Id wins over a Label. With Id 42 alone the
    // record starts as 42, -1, and byId is called; with Label 7 alone it starts as -1, 7, and
    // byLabel is called.
    record[hasId ? 0 : 1] = read;
    (hasId ? on.byId : on.byLabel)(record);

    // A number the argument already has is copied as it stands; the other one comes from the
    // record the lookup filled. With both present nothing is taken from the record.
    int32_t status = hasId ? frame.addCopy(1, "Id") : frame.addText("Id", std::to_string(record[0]).c_str());
    if (status == 0)
        status = hasLabel ? frame.addCopy(1, "Label") : frame.addText("Label", std::to_string(record[1]).c_str());
    // From here on each step runs only while status is 0, so the first failure skips the rest and
    // is what the caller gets.
    for (const char* copied : {"GeometryInNativeForm", "GeometryType", "GeometryCompanyOfOrigin"})
        if (status == 0)
            status = frame.addCopy(1, copied);
    if (status == 0)
        status = frame.addText("u", sixDecimals(u).c_str());
    if (status == 0 && surface)
        status = frame.addText("v", sixDecimals(v).c_str());
    if (status == 0)
        status = frame.addVector("EvaluatedPoint", q);
    if (status == 0)
        status = addSources(frame, point, entity);
    return status;
}

// The point of a surface at (u, v) or of a curve at u.
struct AtParameters {
    const Method& method;
    const char* kind;
    // A curve has no second parameter, so its row sets both v codes to 0; they are not used
    // because the v argument is read for surfaces only.
    int32_t uMalformed, uOutside, vMalformed, vOutside, failed;
    bool surface;
};

constexpr AtParameters kAtUV{kUVSurfacePoint, "Surface", kUMalformedOnSurface, kUOutsideOnSurface, kVMalformed,
                             kVOutside, kSurfaceEvaluationFailed, true};
constexpr AtParameters kAtU{kUCurvePoint, "Curve", kUMalformedOnCurve, kUOutsideOnCurve, 0, 0, kCurveEvaluationFailed,
                            false};

// The parameters are checked before the geometry is read, so a bad parameter is reported even when
// the curve or surface could not be read either.
int32_t constructAtParameters(LpContext* context, LpNode* arguments, LpNode** result, const AtParameters& at)
{
    Frame frame(context, at.method);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float u = 0, v = 0;
    if (const int32_t status = readParameter(frame.argument(1), kU, at.uMalformed, at.uOutside, &u); status != 0)
        return status;
    if (at.surface)
        if (const int32_t status = readParameter(frame.argument(2), kV, at.vMalformed, at.vOutside, &v); status != 0)
            return status;
    int32_t* blob = nullptr;
    if (const int32_t status = frame.readNative(0, &blob); status != 0)
        return status;
    const Source source = sourceOf(frame, 0, at.kind);
    // Level 0 asks for the position alone. The evaluators take the level by address, hence the
    // named constant.
    const int32_t level = 0;
    float values[12] = {};
    int32_t evaluated = 0;
    if (at.surface)
        SgmEvalSurfaceFloat(blob, &u, &v, &level, values, &evaluated);
    else
        SgmEvalCurveFloat(blob, &u, &level, values, &evaluated);
    // The evaluator's own status is replaced by the method's code, so callers see one fixed number
    // for any failed evaluation.
    if (evaluated != 0)
        return at.failed;
    int32_t status = startPoint(frame, result, values);
    if (status == 0)
        status = addSource(frame, source);
    // The parameter is stored as the four bytes of the float, at full precision, unlike the
    // six-decimal text that constructOnEntity writes under the same name.
    if (status == 0)
        status = frame.addBlob("u", &u, 4);
    if (status == 0 && at.surface)
        status = frame.addBlob("v", &v, 4);
    return status;
}

} // namespace

extern "C" {

int32_t LpConstructUVSurfacePoint(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructAtParameters(context, arguments, result, kAtUV);
}

int32_t LpConstructUCurvePoint(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructAtParameters(context, arguments, result, kAtU);
}

int32_t LpConstructPointCurvePoint(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, kPointCurvePoint);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float p[3];
    int32_t* curve = nullptr;
    if (const int32_t status = frame.readPointAndNative(0, 1, p, &curve); status != 0)
        return status;
    const Source point = sourceOf(frame, 0, "Point");
    const Source source = sourceOf(frame, 1, "Curve");
    // The projection also delivers the curve parameter, but the Point item has no place for it;
    // constructOnEntity is the variant that keeps it.
    float t = -1, q[3] = {};
    CRV_PROJECT_POINT(p, curve, &t, q);
    return pointItem(frame, result, q, point, source);
}

int32_t LpConstructPointSurfacePoint(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, kPointSurfacePoint);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float p[3];
    int32_t* surface = nullptr;
    if (const int32_t status = frame.readPointAndNative(0, 1, p, &surface); status != 0)
        return status;
    const Source point = sourceOf(frame, 0, "Point");
    const Source source = sourceOf(frame, 1, "Surface");
    // The order matters: the current view's id is put into the record first, and DbGetView then
    // uses it to fill in the rest, including the plane normal that gives the direction of
    // projection.
    DbViewRecord view{};
    if (const int32_t status = DbGetCurrentViewId(&view.id); status != 0)
        return status;
    if (const int32_t status = DbGetView(&view); status != 0)
        return status;
    float u = -1, v = -1, q[3] = {};
    alongView(p, view.planeNormal, surface, &u, &v, q);
    // A face's class is taken as given: a query that fails says outside.
    int32_t where = 0;
    // The question of inside or outside arises for a face alone. For other surfaces where stays 0
    // and the projected point is kept.
    if (SgmBlobIsFace(surface) == 1)
        PtClassify(surface, u, v, &where);
    if (where == -1) {
        // The boundary parameters start as copies of u and v, because the call takes the outside
        // point and the result through separate variables.
        float bu = u, bv = v, t = 0;
        int32_t loop = 0, segment = 0;
        SRF_NEAREST_BOUNDARY_R(surface, &u, &v, &bu, &bv, &t, &loop, &segment);
        // The point moves to the nearest place on the boundary. It has to be evaluated again,
        // since q still holds the position outside the face.
        u = bu;
        v = bv;
        const int32_t level = 0;
        int32_t evaluated = 0;
        SgmEvalSurfaceFloat(surface, &u, &v, &level, q, &evaluated);
    }
    return pointItem(frame, result, q, point, source);
}

int32_t LpConstructCurveSurfacePoint(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, kCurveSurfacePoint);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    int32_t* curve = nullptr;
    if (const int32_t status = frame.readNative(0, &curve); status != 0)
        return status;
    int32_t* surface = nullptr;
    if (const int32_t status = frame.readNative(1, &surface); status != 0)
        return status;
    const Source source = sourceOf(frame, 0, "Curve");
    const Source target = sourceOf(frame, 1, "Surface");
    const float tolerance = kIntersectionTolerance;
    // Room for a single intersection, which matches the three floats of tuv. If curve and surface
    // meet several times, the item gets the one the intersector stores. More room would need three
    // more floats for each further hit, and a larger tangent array.
    const int32_t room = 1;
    int32_t count = 0, tangent = 0;
    float tuv[3] = {};
    CRV_SRF_INTERSECT(curve, surface, &tolerance, &room, &count, tuv, &tangent);
    if (count < 1)
        return kNoIntersection;
    const int32_t level = 0;
    float q[12] = {};
    int32_t evaluated = 0;
    // The point is evaluated on the curve, from the first value of tuv; the two surface parameters
    // after it are not needed.
    SgmEvalCurveFloat(curve, &tuv[0], &level, q, &evaluated);
    return pointItem(frame, result, q, source, target);
}

int32_t LpConstruct2CurvePoint(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, k2CurvePoint);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    int32_t* joined = nullptr;
    int32_t first = 0, bytes = 0;
    if (const int32_t status = frame.readJoined(0, 1, &joined, &first, &bytes); status != 0)
        return status;
    const std::vector<int32_t> ids = frame.sourceIds({0, 1});
    // The offset of the second curve comes in bytes while joined counts in words of four: an
    // offset of 96 means that the second curve starts at word 24.
    const int32_t* second = joined + first / 4;
    float distance = 0, t1 = 0, t2 = 0, q1[3] = {}, q2[3] = {};
    CRV_CRV_MIN_DISTANCE(joined, second, &distance, &t1, &t2, q1, q2);
    // second points into joined, so neither may be read after this; the results needed below are
    // already in local variables.
    frame.give(joined);
    // Only the point on the first curve goes into the item. When the curves do not touch,
    // exchanging the arguments therefore gives the point on the other curve.
    int32_t status = startPoint(frame, result, q1);
    if (status == 0)
        status = frame.addSources("Curve", ids);
    return status;
}

int32_t LpConstructPointCurveUOnCurve(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructOnEntity(context, arguments, result, false);
}

int32_t LpConstructPointSurfaceUvOnSurface(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructOnEntity(context, arguments, result, true);
}

} // extern "C"
