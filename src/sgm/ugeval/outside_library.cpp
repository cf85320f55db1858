// What stands in for the imported CAD system's own geometry library, which
// sets up and evaluates type-66 surfaces. This system has none: set-up does
// nothing, evaluation zeroes what it would fill, and the mapping is the
// placement matrix (row by row) times the vector.
#include "sgm/ugeval/native_records.h"

namespace {

struct OutsideLibrary {
    UgOutsideEvaluator evaluator = nullptr;  // a test's own, when set
};
OutsideLibrary library;

} // namespace

void UgSetOutsideEvaluator(UgOutsideEvaluator evaluator) { library.evaluator = evaluator; }

extern "C" {

// The caller's zeros stand for the handle and the value.
void ev6600_outside_setup(NativeOutsideSurfaceData*, int32_t*, int32_t*, double*) {}

void ev6600_outside_eval(const int32_t handle[2], const double* u, const double* v,
                         const int32_t* level, int32_t* status, double block[18], double* scratch)
{
    if (library.evaluator) {
        library.evaluator(handle, u, v, level, status, block, scratch);
        return;
    }
    const int32_t filled = *level >= 2 ? 18 : 9;
    for (int32_t i = 0; i < filled; ++i)
        block[i] = 0.0;
}

void ev6600_outside_map(const double vector[3], const double matrix[9], double out[3])
{
    for (int32_t i = 0; i < 3; ++i)
        out[i] = matrix[3 * i] * vector[0] + matrix[3 * i + 1] * vector[1] +
                 matrix[3 * i + 2] * vector[2];
}

} // extern "C"
