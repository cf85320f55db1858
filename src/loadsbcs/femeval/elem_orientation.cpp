// Orientation vectors given as fields are evaluated by the field evaluation, which calls nothing here.
#include "loadsbcs/femeval/elem_orientation.h"

#include <cmath>
#include <cstring>

#include "db/fa/ep/elem_props.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/node_queries.h"
#include "db/pref/analysis_codes.h"
#include "femeval/element_maps.h"
#include "femeval/vector_frames.h"
#include "fields/eval/field_eval_on_fem.h"
#include "fields/eval/table_lookup.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// Listed by priority: the first word with a value on the region wins, even if its value then
// proves unusable.
constexpr int32_t kOrientWords[] = {6, 4101, 4127, 4174};
constexpr int32_t kDofSetDefaults = 17;
constexpr float kFrameTol = 1e-6f;

using Word = LbcOrientWord;

int32_t firstOrientWord(int32_t region, Word& w)
{
    return LbcFirstOrientWord(region, kOrientWords, 4, &w);
}

// The defaults of analysis codes 2, 10 and 20 for regions of dof set 17.
int32_t defaultVector(int32_t elementId, int32_t region, float* v)
{
    int32_t code = 0, dofSet = 0;
    if (LbcRegionDefaults(region, &code, &dofSet) != 0)
        return kLbcNoOrientation;
    if ((code != 2 && code != 10 && code != 20) || dofSet != kDofSetDefaults)
        return kLbcNoOrientation;
    if (code != 20) {
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = -1.0f;
        return 0;
    }
    // In the plane: the bar's axis turned a quarter clockwise.
    int32_t topology = 0, dim = 0, nodes[2] = {};
    float a[3], b[3];
    // The order matters: the topology feeds the dimension query and the node ids feed the
    // coordinate queries, so each step runs only if the one before it succeeded.
    if (DbFGetElemEtop(1, &elementId, &topology) != 0 || DbFGetElemDimens(topology, &dim) != 0 || dim != 1 ||
        mDbGetElementNodeIds(elementId, 2, nodes) != 0 || DbFGetNode(nodes[0], a) != 0 || DbFGetNode(nodes[1], b) != 0)
        return kLbcNoOrientation;
    // Only x and y count: a bar from (0, 0) to (2, 0) has dx 2 and dy 0 and gives (0, -1, 0). A
    // bar along z has no length here and gets no orientation.
    const double dx = double(b[0]) - a[0], dy = double(b[1]) - a[1];
    const double length = std::sqrt(dx * dx + dy * dy);
    // The negated comparison refuses a NaN length as well.
    if (!(length > 1e-6))
        return kLbcNoOrientation;
    v[0] = float(dy / length);
    v[1] = float(-dx / length);
    v[2] = 0.0f;
    return 0;
}

// Takes the first orientation word of the element's region and turns its value into a global
// vector at point, or hands back a frame id. On success propId is 0 if a default was used, and
// kind stays -1 unless the call succeeds. The vector need not have unit length, so
// ELEM_LOCAL_FRAMES normalises it.
int32_t orientVector(int32_t elementId, const float* point, bool framesAllowed, int32_t* propId, int32_t* kind,
                     float* v, int32_t* frameValue)
{
    *propId = 0;
    *kind = -1;
    *frameValue = 0;
    v[0] = v[1] = v[2] = 0.0f;
    int32_t region = 0;
    if (DbGetPhysPropRegionOfElem(elementId, &region) != 0)
        return kLbcNoOrientation;
    Word w;
    const int32_t word = firstOrientWord(region, w);
    if (word == 0) {
        if (const int32_t st = defaultVector(elementId, region, v); st != 0)
            return st;
        *kind = kLbcOrientKindVector;
        return 0;
    }
    *propId = word;
    const int32_t one = 1;
    switch (w.valueType) {
    case 2:
        std::memcpy(v, w.reals, sizeof w.reals);
        // Without a positive frame id the components are taken as global already. Otherwise they
        // are turned at point, because the axes of a curvilinear frame depend on the place.
        if (w.frameId > 0 && LBC_VEC_LOCAL_TO_GLOBAL(&w.frameId, &one, point, v) != 0)
            return kLbcNoOrientation;
        break;
    case 9:
        // Under words 6 and 4101 a frame stands for its first axis, so (1, 0, 0) is turned to
        // global below. Under the other two the frame id itself is the answer, which is refused if
        // the caller cannot take one.
        if (word != 6 && word != 4101) {
            if (!framesAllowed)
                return kLbcNoOrientation;
            *kind = kLbcOrientKindFrame;
            *frameValue = w.frameId;
            return 0;
        }
        v[0] = 1.0f;
        if (LBC_VEC_LOCAL_TO_GLOBAL(&w.frameId, &one, point, v) != 0)
            return kLbcNoOrientation;
        break;
    case 8: {
        float at[3];
        if (DbFGetNode(w.nodeId, at) != 0)
            return kLbcNoOrientation;
        for (int32_t i = 0; i < 3; ++i)
            v[i] = at[i] - point[i];
        break;
    }
    case -2: {
        const int32_t stride = 3, ncomp = 3, target = kFldTargetElements, zero = 0;
        if (FIELD_EVAL_ON_FEM(&w.fieldId, &one, &stride, &ncomp, point, &target, &elementId, &zero, &zero, &zero, v) !=
            0) {
            // Cleared so that a failed evaluation leaves no partial vector behind.
            v[0] = v[1] = v[2] = 0.0f;
            return kLbcNoOrientation;
        }
        APP_ZERO_NO_DATA(&ncomp, v);
        break;
    }
    default:
        return kLbcNoOrientation;
    }
    *kind = kLbcOrientKindVector;
    return 0;
}

void cross(const float* a, const float* b, float* w)
{
    const int32_t one = 1;
    VEC_CROSS_N(&one, a, b, w);
}

} // namespace

// Returns the word that had a value, with that value in w. As 0 means that none had one, 0 cannot
// itself serve as a word in the list.
int32_t LbcFirstOrientWord(int32_t region, const int32_t* words, int32_t count, LbcOrientWord* w)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t argument = 0, secondInt = 0;
        char text[32];
        if (DbGetPhysPropValue(region, words[i], &argument, &w->valueType, &w->fieldId, w->reals, text, &w->frameId,
                               &w->nodeId, &secondInt) == 0)
            return words[i];
    }
    return 0;
}

int32_t LbcRegionDefaults(int32_t region, int32_t* analysisCode, int32_t* dofSet)
{
    int32_t elementType = 0, condense = 0, geometric = 0, formulation = 0, laminate = 0;
    char name[64];
    // The second query runs only if the first succeeds, so both outputs may be used only when 0 is
    // returned.
    if (DbFGetDefaultAnalysisCodeId(analysisCode) != 0 ||
        fgtphyspropregion(region, name, &elementType, dofSet, &condense, &geometric, &formulation, &laminate) != 0)
        return kLbcNoOrientation;
    return 0;
}

int32_t LbcFrameAxesAt(int32_t frameId, const float* point, float* axes)
{
    const int32_t three = 3;
    float points[9];
    // The conversion takes one point per vector, so the same point is repeated for the three unit
    // vectors. They go in as the rows of an identity matrix and come out as the frame's axes in
    // global components.
    for (int32_t i = 0; i < 3; ++i)
        std::memcpy(points + 3 * i, point, 3 * sizeof(float));
    std::memset(axes, 0, 9 * sizeof(float));
    axes[0] = axes[4] = axes[8] = 1.0f;
    return LBC_VEC_LOCAL_TO_GLOBAL(&frameId, &three, points, axes);
}

extern "C" {

int32_t ELEM_ORIENT_VECTOR(const int32_t* elementId, const float* point, int32_t* propIdOut, int32_t* kindOut,
                           float* vectorOut, int32_t* frameValueOut)
{
    return orientVector(*elementId, point, true, propIdOut, kindOut, vectorOut, frameValueOut);
}

int32_t ELEM_ORIENT_VECTOR_SIMPLE(const int32_t* elementId, const float* point, float* vectorOut)
{
    int32_t propId = 0, kind = 0, frame = 0;
    // The kind can be dropped because, with frames refused, success always means a vector.
    return orientVector(*elementId, point, false, &propId, &kind, vectorOut, &frame);
}

int32_t ELEM_LOCAL_FRAMES(const int32_t* elementId, const float* framePoint, const int32_t* topologyId,
                          const int32_t* nNodes, const int32_t* nodeIdx, const float* nodeCoords, const int32_t* n,
                          const float* params, const int32_t* frameFlag, float* positionsOut, float* framesOut)
{
    const int32_t noFrames = 0;
    auto positions = [&] {
        return LBC_EVAL_REGION(topologyId, nNodes, nodeIdx, nodeCoords, n, params, &noFrames, positionsOut,
                               framesOut) == 0
                   ? 0
                   : kLbcRegionFailed;
    };
    if (*frameFlag != 1)
        return positions();
    int32_t propId = 0, kind = 0, frameId = 0;
    float v[3];
    // The orientation is found once, at framePoint, and serves all n points, even where a node or
    // a field gives it and it would vary from point to point.
    if (const int32_t st = ELEM_ORIENT_VECTOR(elementId, framePoint, &propId, &kind, v, &frameId); st != 0)
        return st;
    if (kind == kLbcOrientKindFrame) {
        float axes[9];
        if (LbcFrameAxesAt(frameId, framePoint, axes) != 0)
            return kLbcRegionFailed;
        // The frames are written before positions() runs, which relies on LBC_EVAL_REGION leaving
        // framesOut alone when its flag is 0.
        for (int32_t i = 0; i < *n; ++i)
            std::memcpy(framesOut + 9 * i, axes, sizeof axes);
        return positions();
    }
    // Frames are asked for here because the first row of each is the tangent that the loop below
    // starts from.
    if (LBC_EVAL_REGION(topologyId, nNodes, nodeIdx, nodeCoords, n, params, frameFlag, positionsOut, framesOut) != 0)
        return kLbcRegionFailed;
    if (VEC_CLEAN_NORMALIZE(&kFrameTol, v) != 0)
        return kLbcRegionFailed;
    for (int32_t i = 0; i < *n; ++i) {
        float* f = framesOut + 9 * i;
        float x[3], y[3], z[3];
        std::memcpy(x, f, sizeof x);
        if (VEC_CLEAN_NORMALIZE(&kFrameTol, x) != 0)
            return kLbcRegionFailed;
        // The result is right-handed, with y the part of v that lies across x: x (1, 0, 0) and v
        // (0, 0, -1) give z (0, 1, 0) and y (0, 0, -1). A v along x makes z a zero vector. A
        // failure partway leaves the earlier frames already rewritten.
        cross(x, v, z);
        if (VEC_CLEAN_NORMALIZE(&kFrameTol, z) != 0)
            return kLbcRegionFailed;
        cross(z, x, y);
        if (VEC_CLEAN_NORMALIZE(&kFrameTol, y) != 0)
            return kLbcRegionFailed;
        std::memcpy(f, x, sizeof x);
        std::memcpy(f + 3, y, sizeof y);
        std::memcpy(f + 6, z, sizeof z);
    }
    return 0;
}

int32_t LBC_SET_VECTOR_DIR(const int32_t* n, const int32_t* type, const int32_t* frameId, const float* points,
                           const float* tol, float* vectorInOut, float* vectorsOut, int32_t* setOut,
                           int32_t* perPointOut)
{
    // Other types return 0 with both flags untouched, so the caller must set them to 0 beforehand.
    if (*type != 9 && *type != 2)
        return 0;
    *setOut = 1;
    // One global direction serves all points: it is normalised in place, and vectorsOut and the
    // per-point flag are not written.
    if (*type == 2 && *frameId <= 0)
        return VEC_CLEAN_NORMALIZE(tol, vectorInOut);
    if (*type == 9) {
        vectorInOut[0] = 1.0f;
        vectorInOut[1] = vectorInOut[2] = 0.0f;
    }
    // Each point gets its own copy, since a curvilinear frame turns the same components
    // differently from place to place. LbcCurveOrientRows normalises the results later.
    for (int32_t i = 0; i < *n; ++i)
        std::memcpy(vectorsOut + 3 * i, vectorInOut, 3 * sizeof(float));
    *perPointOut = 1;
    return LBC_VEC_LOCAL_TO_GLOBAL(frameId, n, points, vectorsOut);
}

} // extern "C"
