/*
 * Converts vectors and points between the global system and coordinate frames, either read by id
 * or passed in directly. Vectors in cylindrical or spherical frames depend on where they apply, so
 * the points are first brought into the frame and the vectors are then turned at those positions.
 * Going to global applies the local basis first and the frame matrix second; going to local undoes
 * these in reverse order. The direction-set conversion sends the values and the free axes through
 * the same path as two separate vectors, then compares them axis by axis.
 */
#include "femeval/vector_frames.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "db/geometry/coord/coordinate_frames.h"
#include "femeval/lbc_reports.h"
#include "sgm/eval/coord_frames.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"
#include "utilities/util/matrix_math.h"

namespace {

constexpr float kSmall = 1e-5f;

// m turns components along the frame's rectangular axes into global ones. The way back uses its
// transpose, which holds only while m is a pure rotation.
struct Frame {
    int32_t type = 1;
    float origin[3] = {};
    float m[9] = {};
};

int32_t readFrame(int32_t id, Frame& f)
{
    int32_t label = 0;
    return DB_GET_COORD(&id, &label, &f.type, f.origin, f.m);
}

// The product goes to a separate array first, because each result component needs all three
// original components of v.
void rotateBy(const float* m, float* v)
{
    float r[3];
    mathmatmult(m, v, r);
    std::memcpy(v, r, sizeof r);
}

// The positions of global points in the frame (angles in degrees).
void positionsInFrame(const Frame& f, int32_t n, const float* points, float* positions)
{
    float mt[9];
    mathmattransp(f.m, mt);
    // The conversion works in place, so it runs on a copy and the caller's points stay global.
    std::memcpy(positions, points, sizeof(float) * 3 * size_t(n));
    COORD_GLOBAL_TO_LOCAL_PTS_DEG(positions, f.origin, mt, &f.type, &n);
}

void toGlobal(const Frame& f, int32_t n, const float* positions, float* vectors)
{
    // Components along the local unit directions become components along the frame's rectangular
    // axes here; only then does the frame matrix apply.
    COORD_LOCAL_BASIS_TO_RECT_VECS(positions, &f.type, &n, vectors);
    for (int32_t i = 0; i < n; ++i)
        rotateBy(f.m, vectors + 3 * i);
}

void toLocal(const Frame& f, int32_t n, const float* positions, float* vectors)
{
    float mt[9];
    mathmattransp(f.m, mt);
    for (int32_t i = 0; i < n; ++i)
        rotateBy(mt, vectors + 3 * i);
    // Comes after the matrix step, because it expects components along the frame's rectangular
    // axes and turns them into the local directions at each position.
    COORD_LBC_VECTOR_ROTATE(positions, &f.type, &n, vectors);
}

// Reads the frame and converts the vectors through a word-pool copy of the
// points; -1 after the report of a failure.
int32_t convertVectors(int32_t frameId, int32_t n, const float* points, float* vectors, bool global,
                       const char* caller)
{
    // With no vectors the call succeeds without reading the frame, so an unknown frame id goes
    // unreported.
    if (n <= 0)
        return 0;
    const int32_t words = 3 * n, zero = 0;
    int64_t index = 0;
    if (MEM_ALLOC_WORDS(&words, &zero, &index) != 0) {
        lbcReportNoWorkArray();
        return -1;
    }
    // The pool index is 1-based and counts words, hence the -1.
    float* positions = static_cast<float*>(mempoolbase()) + (index - 1);
    Frame f;
    const int32_t st = readFrame(frameId, f);
    if (st != 0) {
        // The pool words must be released on this path too. The vectors have not been changed yet.
        MEM_FREE_WORDS(&index);
        lbcReportCall("DB_GET_COORD", caller, st);
        return -1;
    }
    positionsInFrame(f, n, points, positions);
    if (global)
        toGlobal(f, n, positions, vectors);
    else
        toLocal(f, n, positions, vectors);
    MEM_FREE_WORDS(&index);
    return 0;
}

// The marker is an integer bit pattern kept in a float word, so the bits are compared and not the
// float values.
bool isFree(float word)
{
    return std::bit_cast<int32_t>(word) == UnsetMarker;
}

} // namespace

extern "C" {

int32_t LBC_VEC_LOCAL_TO_GLOBAL(const int32_t* frameId, const int32_t* n, const float* points, float* vectors)
{
    return convertVectors(*frameId, *n, points, vectors, true, "LBC_VEC_LOCAL_TO_GLOBAL");
}

int32_t LBC_VEC_GLOBAL_TO_LOCAL(const int32_t* frameId, const int32_t* n, const float* points, float* vectors)
{
    return convertVectors(*frameId, *n, points, vectors, false, "LBC_VEC_GLOBAL_TO_LOCAL");
}

int32_t LBC_VEC_LOCAL_TO_GLOBAL_1(const int32_t* frameType, const float* origin, const float* matrix,
                                  const float* point, float* vector)
{
    Frame f;
    f.type = *frameType;
    std::memcpy(f.origin, origin, sizeof f.origin);
    std::memcpy(f.m, matrix, sizeof f.m);
    float position[3];
    positionsInFrame(f, 1, point, position);
    toGlobal(f, 1, position, vector);
    return 0;
}

int32_t FIELD_POINTS_TO_FRAME(const int32_t* frameId, int32_t* frameType, const int32_t* n, float* points)
{
    Frame f;
    if (const int32_t st = readFrame(*frameId, f); st != 0)
        return st;
    // Transposing in place is harmless, as f is a local copy. The point conversion needs the
    // matrix that leads from global to the frame.
    MathMatTransposeSquare(f.m, 3);
    *frameType = f.type;
    COORD_GLOBAL_TO_LOCAL_PTS_RAD(points, f.origin, f.m, &f.type, n);
    return 0;
}

// Takes directions from frame B to frame A, through the global system.
int32_t LBC_DIR_FRAME_CHANGE(const int32_t* frameA, const int32_t* frameB, float* directions, const float* point,
                             int32_t* aligned)
{
    // Three zero constraints are zero along the axes of every frame, so like equal frames they
    // need no conversion and no database read.
    if (*frameA == *frameB || (directions[0] == 0.0f && directions[1] == 0.0f && directions[2] == 0.0f)) {
        *aligned = 1;
        return 0;
    }
    float v[3], freeParts[3];
    // Splits the set into two vectors: the constrained values with 0 at free axes, and a 1 at each
    // free axis. Rotating both shows where the freedom ends up.
    for (int32_t k = 0; k < 3; ++k) {
        const bool free = isFree(directions[k]);
        v[k] = free ? 0.0f : directions[k];
        freeParts[k] = free ? 1.0f : 0.0f;
    }
    Frame a, b;
    if (const int32_t st = readFrame(*frameB, b); st != 0)
        return st;
    // Both frames are read before any output is written, so a failed read leaves directions and
    // aligned as they were.
    if (const int32_t st = readFrame(*frameA, a); st != 0)
        return st;
    if (*frameB > 0) {
        float position[3];
        positionsInFrame(b, 1, point, position);
        toGlobal(b, 1, position, v);
        toGlobal(b, 1, position, freeParts);
    }
    if (*frameA != 0) {
        float position[3];
        positionsInFrame(a, 1, point, position);
        toLocal(a, 1, position, v);
        toLocal(a, 1, position, freeParts);
    }
    *aligned = 1;
    const float unset = std::bit_cast<float>(UnsetMarker);
    for (int32_t k = 0; k < 3; ++k) {
        const float fv = std::fabs(v[k]), ff = std::fabs(freeParts[k]);
        if (fv >= kSmall) {
            directions[k] = v[k];
            // This axis carries a value and also part of a free direction. One word cannot hold
            // both, so the value is stored and aligned is cleared.
            if (ff > kSmall)
                *aligned = 0;
        } else {
            // A free part of length 1 means the axis runs along a free one. After a quarter turn
            // (1,0,0) becomes (0,1,0) or (0,-1,0), and either sign marks the second axis free.
            directions[k] = (ff > 1.0f - kSmall && ff < 1.0f + kSmall) ? unset : v[k];
        }
    }
    return 0;
}

} // extern "C"
