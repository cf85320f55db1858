// Constructions of vectors, axes and planes: a plane normal to a vector and
// the normal vector of a plane, the plane through three points, the surface
// normal and the curve tangent at the points nearest to a point, and the
// axis or vector between two points.
#include "lp/construct/construct_frame.h"

#include "lp/main/lp_evaluators.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/vector_math.h"

#include <cmath>
#include <cstring>

using namespace lpconstruct;

namespace {

constexpr Method kVectorPlane{1, {kVector}, 14000380, 14000381, {14000382}, {14000383}, {14000384}};
constexpr Method kPlaneVector{1, {kPlane}, 14000385, 14000386, {14000387}, {14000388}, {14000389}};
// Each list has three codes, one for each point in argument order, so a caller can tell which of
// the three was at fault.
constexpr Method kThreePointPlane{3,
                                  {kPoint, kPoint, kPoint},
                                  14000369,
                                  14000370,
                                  {14000371, 14000372, 14000373},
                                  {14000374, 14000375, 14000376},
                                  {14000377, 14000378, 14000379}};
// The surface comes first and the point second, the reverse of the point constructions.
// constructDirection relies on this order when it names the argument positions.
constexpr Method kSurfacePointNormal{
    2, {kSurface, kPoint}, 14000342, 14000343, {14000344, 14000345}, {14000346, 14000347}, {14000348, 14000349}};
constexpr int32_t kDegenerateNormal = 14000350;
constexpr Method kCurvePointTangent{
    2, {kCurve, kPoint}, 14000333, 14000334, {14000335, 14000336}, {14000337, 14000338}, {14000339, 14000340}};
constexpr int32_t kDegenerateTangent = 14000341;
constexpr Method k2PointAxis{
    2, {kPoint, kPoint}, 14000129, 14000130, {14000131, 14000132}, {14000133, 14000134}, {14000135, 14000136}};
constexpr Method k2PointVector{
    2, {kPoint, kPoint}, 14000119, 14000120, {14000121, 14000122}, {14000123, 14000124}, {14000125, 14000126}};

constexpr int32_t kVectorType = 30;
// Three header words, three floats of base and three of direction, 36 bytes. The block carries
// this count in its second word.
constexpr int32_t kVectorWords = 9;
// Compared with a squared length, so the shortest direction accepted is about 1e-6 long: 5e-7
// squares to 2.5e-13 and is refused, 2e-6 squares to 4e-12 and passes.
constexpr float kShortestSquared = 1e-12f;

// The wrapper lets three floats be returned by value, which a bare array cannot be.
struct Vec3 {
    float v[3];
};

Vec3 sum(const float* a, const float* b)
{
    return {{a[0] + b[0], a[1] + b[1], a[2] + b[2]}};
}

Vec3 difference(const float* a, const float* b)
{
    return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}

// Divides v by its length in double precision; false when its squared
// length is below the degenerate bound.
bool unitOrDegenerate(float* v)
{
    // The test comes before the division, so a zero vector is never divided by its length; v is
    // left unchanged when the answer is false.
    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < kShortestSquared)
        return false;
    // The squares are summed in double and each quotient is narrowed once at the end. (3, 4, 0)
    // has length 5 and becomes (0.6, 0.8, 0).
    const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    for (int c = 0; c < 3; ++c)
        v[c] = static_cast<float>(v[c] / length);
    return true;
}

// The frame sublists of a planar entity: Normal, Displacement, Base, Tip.
int32_t addPlanarFrame(Frame& frame, const float* base, const float* normal, bool withNormal)
{
    // A vector item passes false and gets no Normal sublist. Displacement carries the same three
    // numbers in either case, and the remaining sublists do not depend on the flag.
    int32_t status = withNormal ? frame.addVector("Normal", normal) : 0;
    if (status == 0)
        status = frame.addVector("Displacement", normal);
    if (status == 0)
        status = frame.addVector("Base", base);
    // Tip is where the normal ends when drawn from the base: base (1, 2, 3) and normal (0, 0, 1)
    // give (1, 2, 4).
    const Vec3 tip = sum(base, normal);
    if (status == 0)
        status = frame.addVector("Tip", tip.v);
    return status;
}

// A plane of VectorPlane or PlaneVector: base and normal, then three words
// of 0 so that no stale memory goes into the item.
struct PlanarBlock {
    float words[9];
};

PlanarBlock planarBlock(const float* base, const float* normal)
{
    PlanarBlock block{};
    std::memcpy(block.words, base, 12);
    std::memcpy(block.words + 3, normal, 12);
    return block;
}

// The vector block of SurfacePointNormal and CurvePointTangent.
struct VectorBlock {
    int32_t words[9];
};

VectorBlock vectorBlock(const float* base, const float* direction)
{
    // The initializer sets the three header words; base and direction then go in as raw float
    // bytes at words 3 and 6, because assigning them to integer words would cut off their
    // fractions.
    VectorBlock block{{kVectorType, kVectorWords, kOwnCompany}};
    std::memcpy(block.words + 3, base, 12);
    std::memcpy(block.words + 6, direction, 12);
    return block;
}

// Both conversions share this path because a plane and a vector are held the same way, as a base
// and a direction. toPlane selects the codes, the names written and whether the direction is
// scaled.
int32_t constructPlanar(LpContext* context, LpNode* arguments, LpNode** result, bool toPlane)
{
    Frame frame(context, toPlane ? kVectorPlane : kPlaneVector);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float values[6];
    if (const int32_t status = frame.readFrame(0, values); status != 0)
        return status;
    // readFrame delivers six floats in one array, the base in the first three and the direction in
    // the last three. Both pointers look into that array, so normalizing below changes it in
    // place.
    float* base = values;
    float* normal = values + 3;
    // A plane needs a unit normal, whereas a vector made from a plane takes the normal as it was
    // read. A vector (0, 0, 5) thus gives the normal (0, 0, 1), and the plane's Tip lies 1 from
    // its base, not 5. This has to happen before the block is built.
    if (toPlane)
        MathVecNormalize(normal);
    const std::vector<int32_t> ids = frame.sourceIds({0});
    const PlanarBlock block = planarBlock(base, normal);
    int32_t status = frame.start(result, toPlane ? "Plane" : "Vector",
                                 {{"GeometryInNativeForm", block.words, sizeof block.words}});
    if (status == 0)
        status = frame.addKeyword("GeometryType", toPlane ? "SgmPlane" : "SgmVector");
    if (status == 0)
        status = frame.addKeyword("GeometryCompanyOfOrigin", "CORVALA");
    // The source is of the opposite kind to the result: a plane names the vector it came from, and
    // a vector names its plane.
    if (status == 0)
        status = frame.addSources(toPlane ? "Vector" : "Plane", ids);
    if (status == 0)
        status = addPlanarFrame(frame, base, normal, true);
    return status;
}

int32_t constructTwoPoint(LpContext* context, LpNode* arguments, LpNode** result, bool axis)
{
    Frame frame(context, axis ? k2PointAxis : k2PointVector);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float ends[2][3];
    if (const int32_t status = frame.readPoints(0, 2, ends); status != 0)
        return status;
    const float* p1 = ends[0];
    const float* p2 = ends[1];
    const std::vector<int32_t> ids = frame.sourceIds({0, 1});
    // Runs from the first point to the second and keeps its length: (1, 1, 1) and (4, 1, 5) give
    // (3, 0, 4), of length 5. Exchanging the arguments reverses it.
    const Vec3 displacement = difference(p2, p1);
    int32_t status = frame.start(result, axis ? "Axis" : "Vector",
                                 {{"Base", p1, 12}, {"Tip", p2, 12}, {"Displacement", displacement.v, 12}});
    if (status == 0)
        status = frame.addSources("Point", ids);
    return status;
}

// The surface point nearest to p with its normal, or the curve point with
// its tangent; false when the direction cannot be had.
bool normalAt(const int32_t* surface, const float* p, float* q, float* direction)
{
    float u = -1, v = -1, values[12] = {};
    SRF_PROJECT_POINT_R(p, surface, &u, &v, values);
    std::memcpy(q, values, 12);
    // The projection puts the normal right after the point, in floats 3 to 5. Its length is not
    // tested here: unitOrDegenerate does that in constructDirection.
    std::memcpy(direction, values + 3, 12);
    return true;
}

bool tangentAt(const int32_t* curve, const float* p, float* q, float* direction)
{
    // nearest is there because the projection has to write its point somewhere. What matters is t,
    // at which point and tangent are then evaluated together.
    float t = -1, nearest[3];
    CRV_PROJECT_POINT(p, curve, &t, nearest);
    // Level 1 adds the first derivative, which follows the point in floats 3 to 5. It is not of
    // unit length in general, so the caller scales it.
    const int32_t level = 1;
    float values[24] = {};
    int32_t evaluated = 0;
    SgmEvalCurveFloat(curve, &t, &level, values, &evaluated);
    std::memcpy(q, values, 12);
    std::memcpy(direction, values + 3, 12);
    return evaluated == 0;
}

// A unit vector of a curve or surface at the point nearest to a point.
struct Direction {
    const Method& method;
    const char* kind;
    int32_t degenerate;
    // Fills q and direction with three floats each and may leave direction at any length. On false
    // neither may be used.
    bool (*at)(const int32_t* blob, const float* p, float* q, float* direction);
};

constexpr Direction kNormal{kSurfacePointNormal, "Surface", kDegenerateNormal, normalAt};
constexpr Direction kTangent{kCurvePointTangent, "Curve", kDegenerateTangent, tangentAt};

int32_t constructDirection(LpContext* context, LpNode* arguments, LpNode** result, const Direction& how)
{
    Frame frame(context, how.method);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    int32_t* blob = nullptr;
    float p[3];
    // The point is argument 1 and the geometry argument 0, so the positions are passed the other
    // way round than in the point constructions.
    if (const int32_t status = frame.readPointAndNative(1, 0, p, &blob); status != 0)
        return status;
    int32_t entityId = 0, pointId = 0;
    const bool hasEntity = frame.sourceId(0, &entityId);
    const bool hasPoint = frame.sourceId(1, &pointId);
    float q[3], direction[3];
    // The order counts: a direction is scaled only once at has succeeded. A failed evaluation and
    // a direction too short to scale end in the same code.
    if (!how.at(blob, p, q, direction) || !unitOrDegenerate(direction))
        return how.degenerate;
    const VectorBlock block = vectorBlock(q, direction);
    int32_t status = frame.start(result, "Vector", {{"GeometryDefinition", block.words, sizeof block.words}});
    // direction is of unit length by now, so Tip lies 1 away from the nearest point whatever the
    // size of the tangent or normal.
    if (status == 0)
        status = addPlanarFrame(frame, q, direction, false);
    // The pairs follow the argument order, entity before point, and one without a known id is left
    // out without failing the construction.
    if (status == 0 && hasEntity)
        status = frame.addSources(how.kind, {entityId});
    if (status == 0 && hasPoint)
        status = frame.addSources("Point", {pointId});
    return status;
}

} // namespace

extern "C" {

int32_t LpaConstructVectorPlane(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructPlanar(context, arguments, result, true);
}

int32_t LpaConstructPlaneVector(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructPlanar(context, arguments, result, false);
}

int32_t LpConstructThreePointPlane(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, kThreePointPlane);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float points[3][3];
    if (const int32_t status = frame.readPoints(0, 3, points); status != 0)
        return status;
    const float* a = points[0];
    const float* b = points[1];
    const float* d = points[2];
    const std::vector<int32_t> ids = frame.sourceIds({0, 1, 2});
    // Both edges start at the first point, which also serves as the plane's base. Their cross
    // product is perpendicular to both, and exchanging the second and third points turns the
    // normal round.
    const Vec3 u = difference(b, a);
    const Vec3 w = difference(d, a);
    float normal[3];
    MathVecCross(u.v, w.v, normal, 1);
    // The cross product is as long as the area the edges span: edges of 2 and 3 at a right angle
    // give 6, so it has to be scaled to 1.
    MathVecNormalize(normal);
    // Base and normal, the first point again, and a last word of 0.
    float block[10] = {};
    // Ten floats, 40 bytes, with the first point at 0 and again at 6. The block of planarBlock has
    // nine and ends in zeros, so it cannot stand in for this one.
    std::memcpy(block, a, 12);
    std::memcpy(block + 3, normal, 12);
    std::memcpy(block + 6, a, 12);
    int32_t status = frame.start(result, "Plane", {{"GeometryInNativeForm", block, sizeof block}});
    if (status == 0)
        status = frame.addKeyword("GeometryType", "SgmPlane");
    if (status == 0)
        status = frame.addKeyword("GeometryCompanyOfOrigin", "CORVALA");
    if (status == 0)
        status = frame.addSources("Point", ids);
    if (status == 0)
        status = addPlanarFrame(frame, a, normal, true);
    return status;
}

int32_t LpConstructSurfacePointNormal(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructDirection(context, arguments, result, kNormal);
}

int32_t LpConstructCurvePointTangent(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructDirection(context, arguments, result, kTangent);
}

int32_t LpaConstruct2PointAxis(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructTwoPoint(context, arguments, result, true);
}

int32_t LpConstruct2PointVector(LpContext* context, LpNode* arguments, LpNode** result)
{
    return constructTwoPoint(context, arguments, result, false);
}

} // extern "C"
