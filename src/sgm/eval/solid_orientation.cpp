// Whether a parametric solid is right- or left-handed: the sign of the
// determinant of its unit first derivatives at interior sample points.
#include <cmath>

#include "sgm/db/float_eval.h"
#include "sgm/eval/geometry_eval.h"
#include "utilities/util/vector_math.h"

namespace {

constexpr int32_t kSolidNotEvaluated = 38000452;

} // namespace

// Returns 0 with *flag at 1 for a negative determinant or 0 for a positive one; other returns
// leave *flag untouched.
int32_t SgmVerifySolid(const int32_t* blob, float tolerance, int32_t* flag)
{
    float q[3] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    float D = 0;
    for (int sample = 0; sample < 3; ++sample) {
        float r[3 * 11];
        const int32_t level = 1;
        int32_t st = 0;
        SgmEvalSolidFloat(blob, &q[0], &q[1], &q[2], &level, r, &st);
        if (st != 0) {
            return kSolidNotEvaluated;
        }
        float* Pu = r + 3;
        float* Pv = r + 6;
        float* Pw = r + 9;
        const bool degenerate = (MathVecNormalize(Pu) | MathVecNormalize(Pv) | MathVecNormalize(Pw)) != 0;
        if (!degenerate) {
            float vw[3];
            MathVecCross(Pv, Pw, vw, 1);
            D = MathVecDot(Pu, vw);
            // Written negated so that a NaN D also ends the loop; it then fails both sign tests
            // and gives 1.
            if (!(tolerance > std::abs(D))) {
                break;
            }
        }
        if (sample < 2) {
            // Steps accumulate: (1/3, 1/3, 1/3), (2/3, 1/3, 1/3), then (2/3, 2/3, 1/3).
            q[sample] += 1.0f / 3;
        }
    }
    // D is the last non-degenerate sample's, even if under tolerance: with tolerance 0.01, a final
    // -0.001 still sets the flag.
    if (D <= -1e-6f) {
        *flag = 1;
        return 0;
    }
    if (D >= 1e-6f) {
        *flag = 0;
        return 0;
    }
    return 1;
}
