// TUBE and CROSS values of the tapered form taken from the general section
// solver: the section's outline as closed single-precision polygons, the
// solver's 30 results widened to double.
#include "feak7/beam_sections.h"

#include "elementprops/beams/outline_solver.h"
#include "elementprops/beams/section_formulas.h"
#include "import/shared_no_op.h"

#include <cfloat>
#include <cmath>

namespace beams {
namespace {

constexpr int kResults = 30;
constexpr int kCirclePoints = 300;  // per loop, the first repeated at the end
// Twelve corners, with the first repeated to close the loop.
constexpr int kCrossPoints = 13;

// Gives the shared no-op the OutlineSolver signature. It answers 0 without touching results, so
// callers see whatever they put there beforehand.
int32_t noOpSolver(const int32_t* kind, const int32_t* pointCount, const int32_t* loopCount, const float* points,
                   const int32_t* loopPoints, const int32_t* zero1, const int32_t* zero2, const int32_t* zero3,
                   const int32_t* zero4, float* results, const int32_t* zero5, const int32_t* zero6)
{
    return NoOpReturnZero(kind, pointCount, loopCount, points, loopPoints, zero1, zero2, zero3, zero4, results,
                          zero5, zero6);
}

// One solver serves the whole process and is read without a lock, so a replacement affects the
// next solve from either section type.
struct SolverState
{
    OutlineSolver solver = noOpSolver;
} g_solver;

int32_t solve(int32_t pointCount, int32_t loopCount, const float* points, const int32_t* loopPoints,
              float* results)
{
    const int32_t kind = 2, zero = 0;
    return g_solver.solver(&kind, &pointCount, &loopCount, points, loopPoints, &zero, &zero, &zero, &zero,
                           results, &zero, &zero);
}

// Out-of-range values are clamped, never refused; tiny ones become 0.
float toSingle(double x)
{
    if (std::isnan(x))
        return FLT_MAX;
    const double magnitude = std::fabs(x);
    // The bound is the smallest normal float, so 1e-40 becomes 0 and not a subnormal.
    if (magnitude < 1.1754943508222875e-38)
        return 0.0f;
    if (magnitude <= 3.4028234663852886e38)
        return static_cast<float>(x);
    // Casting a double beyond the float range is undefined in C++, so 1e39 becomes FLT_MAX and
    // -1e39 becomes -FLT_MAX.
    return x < 0 ? -FLT_MAX : FLT_MAX;
}

void clearSingles(float* values)
{
    for (int k = 0; k < kResults; ++k)
        values[k] = 0.0f;
}

void widen(const float* from, double* to)
{
    for (int k = 0; k < kResults; ++k)
        to[k] = from[k];
}

void circle(float radius, float* points)
{
    // 299 equal steps make the full turn. Each angle comes from i and not from a running sum, so
    // rounding does not build up.
    const float step = static_cast<float>(2 * kPi / (kCirclePoints - 1));
    for (int i = 0; i < kCirclePoints - 1; ++i) {
        const float angle = static_cast<float>(i) * step;
        points[2 * i] = radius * std::cos(angle);
        points[2 * i + 1] = radius * std::sin(angle);
    }
    // Copying the first point closes the loop exactly; the cosine and sine of a rounded full turn
    // might not.
    points[2 * (kCirclePoints - 1)] = points[0];
    points[2 * (kCirclePoints - 1) + 1] = points[1];
}

}  // namespace

// The returned pointer is not null even on the first call, so a caller can pass it back later to
// restore the earlier solver.
OutlineSolver setOutlineSolver(OutlineSolver solver)
{
    const OutlineSolver previous = g_solver.solver;
    g_solver.solver = solver ? solver : noOpSolver;
    return previous;
}

}  // namespace beams

using namespace beams;

extern "C" {

int32_t BEAMLIB_TUBE_SP_OUTLINE(float R1, float R2, float* BUFFER)
{
    if (!BUFFER)
        return 1;
    // The default solver writes nothing, so without this the caller would read its own old buffer
    // as results.
    clearSingles(BUFFER);
    float points[2 * 2 * kCirclePoints];
    circle(R1, points);
    circle(R2, points + 2 * kCirclePoints);
    const int32_t loopPoints[2] = {kCirclePoints, kCirclePoints};
    return solve(2 * kCirclePoints, 2, points, loopPoints, BUFFER);
}

int32_t BEAMLIB_TUBE_SP(double R1, double R2, double* RECORD)
{
    // RECORD is zeroed before solving and filled only on status 0, so a failed solve leaves zeros.
    if (!RECORD)
        return 1;
    for (int k = 0; k < kResults; ++k)
        RECORD[k] = 0;
    float buffer[kResults];
    const int32_t status = BEAMLIB_TUBE_SP_OUTLINE(toSingle(R1), toSingle(R2), buffer);
    if (status != 0)
        return status;
    widen(buffer, RECORD);
    return 0;
}

int32_t BEAMLIB_TUBE_HELPER(const double* R1, const double* R2, double* RECORD)
{
    return BEAMLIB_TUBE_SP(*R1, *R2, RECORD);
}

// BUFFER is not cleared here, unlike in the TUBE version; the caller must do it.
int32_t BEAMLIB_CROSS_SP_OUTLINE(const float* DIMS, float* BUFFER)
{
    if (!DIMS || !BUFFER)
        return 1;
    // The origin is the web's lower corner. With DIMS 4, 1, 6, 2, a is 2, upper 4 and lower 2, so
    // the outline runs from -2 to 3 across and from 0 to 6 in height.
    const float a = DIMS[0] / 2, web = DIMS[1], height = DIMS[2];
    const float upper = DIMS[2] / 2 + DIMS[3] / 2, lower = DIMS[2] / 2 - DIMS[3] / 2;
    const float points[2 * kCrossPoints] = {
        -a, upper, 0, upper, 0, height, web, height, web, upper, web + a, upper, web + a, lower,
        web, lower, web, 0, 0, 0, 0, lower, -a, lower, -a, upper,
    };
    const int32_t loopPoints[1] = {kCrossPoints};
    return solve(kCrossPoints, 1, points, loopPoints, BUFFER);
}

int32_t BEAMLIB_CROSS_SP(const double* DIMS, double* RECORD)
{
    if (!DIMS || !RECORD)
        return 1;
    const float dims[4] = {toSingle(DIMS[0]), toSingle(DIMS[1]), toSingle(DIMS[2]), toSingle(DIMS[3])};
    float buffer[kResults];
    clearSingles(buffer);
    const int32_t status = BEAMLIB_CROSS_SP_OUTLINE(dims, buffer);
    // Done whatever the status, so RECORD receives what the solver left even when it failed.
    widen(buffer, RECORD);
    return status;
}

int32_t BEAMLIB_CROSS_HELPER(const double* DIMS, double* RECORD)
{
    return BEAMLIB_CROSS_SP(DIMS, RECORD);
}

}  // extern "C"
