// Constructions of complete geometry blobs: the straight curve through two
// points, the piece of a curve between the points nearest to two points,
// the intersection curve of two surfaces, the surface through two curves
// and the solid through two surfaces.
#include "lp/construct/construct_frame.h"

#include "lp/main/lp_evaluators.h"
#include "lp/main/lp_state.h"
#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/surface_intersect.h"

#include <algorithm>
#include <cstring>

using namespace lpconstruct;

namespace {

// Builds new geometry blobs out of the blobs or points of the arguments and wraps each in a result
// item. Each entry point opens a Frame with its own code table, checks and reads the arguments,
// collects their source ids, has a blob made in local or frame memory and passes it to startBlob;
// the sources are appended last. The surface and solid constructions share loft and differ only in
// the Loft they hand it. Word 1 of a blob must hold its length in words before startBlob is
// called, as the size of the stored value comes from it.
constexpr Method k2PointCurve{
    2, {kPoint, kPoint}, 14000069, 14000070, {14000071, 14000072}, {14000073, 14000074}, {14000075, 14000076}};
// The codes run by argument here: 14000360 to 14000362 are no item, wrong kind and unreadable for
// the curve, and the next two groups of three serve the points. The too few code is the higher of
// the first two, unlike in the other tables.
constexpr Method k2PointOnCurve{3,
                                {kCurve, kPoint, kPoint},
                                14000359,
                                14000358,
                                {14000360, 14000363, 14000366},
                                {14000361, 14000364, 14000367},
                                {14000362, 14000365, 14000368}};
constexpr Method k2SurfaceCurve{
    2, {kSurface, kSurface}, 14000099, 14000100, {14000101, 14000102}, {14000103, 14000104}, {14000105, 14000106}};
constexpr int32_t kIntersectionFailed = 14000257;
constexpr int32_t kNoIntersectionCurve = 14000258;
constexpr Method k2CurveSurface{
    2, {kCurve, kCurve}, 14000089, 14000090, {14000091, 14000092}, {14000093, 14000094}, {14000095, 14000096}};
constexpr int32_t kSurfaceNotBuilt = 14000312;
constexpr Method k2SurfaceSolid{
    2, {kSurface, kSurface}, 14000109, 14000110, {14000111, 14000112}, {14000113, 14000114}, {14000115, 14000116}};
constexpr int32_t kSolidNotBuilt = 14000313;

constexpr int32_t kParametricCubic = 111;
constexpr int32_t kCurveHeaderWords = 21;
constexpr int32_t kLineTailWords = 12;
// 21 header words and 12 tail words make 33 words, or 132 bytes.
constexpr int32_t kLineWords = kCurveHeaderWords + kLineTailWords;
// Word indexes counted from 0; the range and the word after it are the last three of the 21 header
// words.
constexpr int32_t kRangeStart = 18;
constexpr int32_t kRangeEnd = 19;
constexpr int32_t kLengthCache = 20;
constexpr int32_t kOrientation = 4;
constexpr float kSurfaceTolerance = 0.005f;
constexpr int32_t kUniformSpacing = 2;
// Room beyond twice the inputs for the header and tables of a lofted blob.
constexpr int32_t kLoftSpare = 1200;

// Real values sit in the integer blob bit for bit, so they are copied by memcpy rather than
// converted or read through a float pointer.
float realAt(const int32_t* blob, int32_t word)
{
    float value = 0;
    std::memcpy(&value, blob + word, 4);
    return value;
}

void setReal(int32_t* blob, int32_t word, float value)
{
    std::memcpy(blob + word, &value, 4);
}

// The item of a new blob: ((kind (GeometryInNativeForm data))) with its
// type and company.
int32_t startBlob(Frame& frame, LpNode** result, const char* kind, const int32_t* blob)
{
    // Word 1 counts words and the item wants bytes, hence the factor 4: 33 words give 132 bytes.
    const int32_t status = frame.start(result, kind, {{"GeometryInNativeForm", blob, 4 * blob[1]}});
    return status != 0 ? status : frame.addTypeAndCompany(blob);
}

// A surface or solid lofted through two curves or surfaces.
struct Loft {
    // Held by reference, as Frame does too, so the table must outlive the call; the tables used
    // here are constants of the file.
    const Method& method;
    const char* sourceKind;
    const char* resultKind;
    int32_t failed;
    // Both builders have this signature, which lets loft call either without knowing which it has.
    void (*build)(const int32_t*, int32_t*, const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                  const float*, int32_t*, int32_t*);
    bool checkHandedness;
};

int32_t loft(LpContext* context, LpNode* arguments, LpNode** result, const Loft& how)
{
    Frame frame(context, how.method);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    int32_t* joined = nullptr;
    int32_t first = 0, second = 0;
    if (const int32_t status = frame.readJoined(0, 1, &joined, &first, &second); status != 0)
        return status;
    const std::vector<int32_t> ids = frame.sourceIds({0, 1});
    const int64_t total = int64_t{first} + second;
    // Two inputs of 132 bytes give a total of 264, so the output block has 2 * 264 + 1200 = 1728
    // bytes.
    auto* blob = static_cast<int32_t*>(frame.take(static_cast<size_t>(2 * total + kLoftSpare)));
    if (!blob)
        return LpNoRoom;
    std::memset(blob, 0, static_cast<size_t>(2 * total + kLoftSpare));
    const int32_t count = 2, spacing = kUniformSpacing, company = kOwnCompany, xform = 0;
    // The builder takes the length of the joined input in words, 66 for the 264 bytes above.
    const int32_t words = static_cast<int32_t>(total / 4);
    const float placement[12] = {};
    int32_t built = 0;
    how.build(&count, joined, &spacing, &words, &company, &xform, placement, blob, &built);
    // The joined input has served its purpose once the builder returns, so it goes back early, on
    // failure as well.
    frame.give(joined);
    if (built != 0)
        return how.failed;
    if (how.checkHandedness) {
        int32_t leftHanded = 0;
        // The orientation word is switched between 0 and 1 only when the check itself succeeds and
        // finds the solid left-handed; any other value in that word is left alone. This has to
        // precede startBlob, which takes the blob's contents for the result.
        if (SgmVerifySolid(blob, kSurfaceTolerance, &leftHanded) == 0 && leftHanded == 1 &&
            (blob[kOrientation] == 0 || blob[kOrientation] == 1))
            blob[kOrientation] = 1 - blob[kOrientation];
    }
    int32_t status = startBlob(frame, result, how.resultKind, blob);
    if (status == 0)
        status = frame.addSources(how.sourceKind, ids);
    return status;
}

} // namespace

extern "C" {

int32_t LpaConstruct2PointCurve(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, k2PointCurve);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    float ends[2][3];
    if (const int32_t status = frame.readPoints(0, 2, ends); status != 0)
        return status;
    const float* a = ends[0];
    const float* b = ends[1];
    const std::vector<int32_t> ids = frame.sourceIds({0, 1});
    const int32_t coordinates = 3;
    // Twelve floats each: four coefficient triples of a cubic in three coordinates.
    float hermite[kLineTailWords], bezier[kLineTailWords];
    GEO_LINE_HERMITE(a, b, hermite, &coordinates);
    CRV_HERMITE_TO_BEZIER(hermite, bezier, &coordinates);
    int32_t blob[kLineWords] = {};
    const int32_t type = kParametricCubic, company = kOwnCompany, xform = 0;
    const float placement[12] = {};
    int32_t tail = 0;
    CRV_BLOCK_HEADER(&type, &company, &xform, placement, &tail, blob);
    // The tail position counts from 1, so the data starts at word tail - 1. With a tail of 22 the
    // 12 floats fill words 21 to 32, and the length set next is 22 + 12 - 1 = 33.
    std::memcpy(blob + tail - 1, bezier, sizeof bezier);
    blob[1] = tail + kLineTailWords - 1;
    int32_t status = startBlob(frame, result, "Curve", blob);
    if (status == 0)
        status = frame.addSources("Point", ids);
    return status;
}

// Works on a copy of the curve's blob and narrows only its range words, so the piece keeps the
// shape data of the original.
int32_t LpaConstruct2PointOnCurve(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, k2PointOnCurve);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    int32_t bytes = 0;
    const int32_t* curve = nullptr;
    // The byte count is tested first, so that word 1 can be read at all. The length stated there
    // must fit in the blob, compared in 64 bits against overflow, and cover the header, since
    // words 18 to 20 are written below. A stated length of 33 words needs at least 132 bytes.
    if (!frame.nativeInPlace(0, &bytes, &curve) || bytes < 4 * kCurveHeaderWords || int64_t{curve[1]} * 4 > bytes ||
        curve[1] < kCurveHeaderWords)
        return k2PointOnCurve.unreadable[0];
    float points[2][3];
    if (const int32_t status = frame.readPoints(1, 2, points); status != 0)
        return status;
    const std::vector<int32_t> pointIds = frame.sourceIds({1, 2});
    const std::vector<int32_t> curves = frame.sourceIds({0});
    float t1 = -1, t2 = -1, q[3];
    CRV_PROJECT_POINT(points[0], curve, &t1, q);
    CRV_PROJECT_POINT(points[1], curve, &t2, q);
    // The points may be given in either order; the swap keeps the piece running in the direction
    // of the curve. The point ids were collected before and stay in argument order.
    if (t1 > t2)
        std::swap(t1, t2);
    const int32_t words = curve[1];
    auto* piece = static_cast<int32_t*>(frame.take(4 * static_cast<size_t>(words)));
    if (!piece)
        return LpNoRoom;
    std::memcpy(piece, curve, 4 * static_cast<size_t>(words));
    const float r0 = realAt(curve, kRangeStart), r1 = realAt(curve, kRangeEnd);
    // The projections are fractions of the curve's present range, not of the whole parameter span.
    // For a range of 0.2 to 0.6, fractions 0.25 and 0.75 give 0.3 and 0.5.
    setReal(piece, kRangeStart, r0 + (r1 - r0) * t1);
    setReal(piece, kRangeEnd, r0 + (r1 - r0) * t2);
    // The copied value belongs to the full range, so it is overwritten with -1 now that the range
    // has changed.
    setReal(piece, kLengthCache, -1.0f);
    int32_t status = startBlob(frame, result, "Curve", piece);
    if (status == 0)
        status = frame.addSources("Point", pointIds);
    if (status == 0)
        status = frame.addSources("Curve", curves);
    return status;
}

int32_t LpConstruct2SurfaceCurve(LpContext* context, LpNode* arguments, LpNode** result)
{
    Frame frame(context, k2SurfaceCurve);
    if (const int32_t status = frame.check(arguments); status != 0)
        return status;
    int32_t* first = nullptr;
    int32_t* second = nullptr;
    int32_t firstBytes = 0, secondBytes = 0;
    if (const int32_t status = frame.readNative(0, &first, &firstBytes); status != 0)
        return status;
    if (const int32_t status = frame.readNative(1, &second, &secondBytes); status != 0)
        return status;
    const std::vector<int32_t> ids = frame.sourceIds({0, 1});
    const int32_t largest = std::max(firstBytes, secondBytes);
    auto* curves = static_cast<int32_t*>(frame.take(2 * static_cast<size_t>(largest)));
    // The capacity is in words: with a larger input of 400 bytes the buffer has 800 bytes and the
    // capacity is 200. The starts array gets one entry more than that.
    const int32_t capacity = 2 * largest / 4;
    std::vector<int32_t> starts(static_cast<size_t>(capacity) + 1);
    if (!curves)
        return LpNoRoom;
    const float tolerance = kSurfaceTolerance;
    int32_t count = 0, status = 0;
    SRF_SRF_INTERSECT(first, second, &tolerance, &tolerance, &capacity, &count, curves, starts.data(), &status);
    // A failed intersection and one that finds no curve have separate codes, so the status is
    // tested before the count.
    if (status != 0)
        return kIntersectionFailed;
    if (count < 1)
        return kNoIntersectionCurve;
    // The blob at the start of the buffer becomes the result, sized by its own word 1; when more
    // curves are found, the others are not returned.
    status = startBlob(frame, result, "Curve", curves);
    if (status == 0)
        status = frame.addSources("Surface", ids);
    return status;
}

int32_t LpConstruct2CurveSurface(LpContext* context, LpNode* arguments, LpNode** result)
{
    // The false leaves out the handedness check, which applies to solids only.
    return loft(context, arguments, result,
                {k2CurveSurface, "Curve", "Surface", kSurfaceNotBuilt, GEO_BUILD_CURVE_INTERP_SURFACE, false});
}

int32_t LpConstruct2SurfaceSolid(LpContext* context, LpNode* arguments, LpNode** result)
{
    return loft(context, arguments, result,
                {k2SurfaceSolid, "Surface", "Solid", kSolidNotBuilt, GEO_BUILD_SURF_INTERP_SOLID, true});
}

} // extern "C"
