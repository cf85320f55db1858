#pragma once
// The geometry evaluators' entry points: the curve, surface and solid
// dispatchers, the blob's type-data address, the placed-normal adjustment,
// the primitive stubs and the surface normal that avoids degenerate points.
//
// Results are arrays of doubles:
//  surface (SgmSurfaceEvalResult): P, N, Pu, Pv, Puu, Pvv, Puv (21 doubles),
//    filled by request level 0 (P), 1 (+ N, Pu, Pv), 2 (+ Puu, Pvv), 3 (+ Puv);
//  curve (SgmCurveEvalResult): sets of 12 doubles (P, P', P'', P''');
//  solid (SgmSolidEvalResult): P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww,
//    Puvw (33 doubles), the first min(3d + 1, 11) filled at request d.
#include <cstdint>

inline constexpr int32_t kSurfaceEvalDoubles = 21;
inline constexpr int32_t kCurveEvalDoubles = 12;
inline constexpr int32_t kSolidEvalDoubles = 33;

// Positions of the surface result's vectors.
inline constexpr int32_t kSrfP = 0, kSrfN = 3, kSrfPu = 6, kSrfPv = 9, kSrfPuu = 12, kSrfPvv = 15,
                         kSrfPuv = 18;

// Vectors of a surface result written at a request level (N counted).
inline int32_t sgmSurfaceVectorsAt(int32_t request)
{
    return request <= 0 ? 1 : request == 1 ? 4 : request == 2 ? 6 : 7;
}

// Clears a complete surface result with plain stores (the string store
// that the compiler picks for an initialiser costs more than the evaluation
// of a patch).
inline void sgmClearSurfaceResult(double* w)
{
#pragma GCC unroll 21
    for (int32_t i = 0; i < kSurfaceEvalDoubles; ++i) {
        w[i] = 0;
    }
}

// Copies the vectors of a complete working result that a request asks for.
inline void sgmCopySurfaceResult(const double* all, int32_t request, double* result)
{
    for (int32_t i = 0; i < 3 * sgmSurfaceVectorsAt(request); ++i) {
        result[i] = all[i];
    }
}

extern "C" {

// Status 0 success, 1 failure (nothing written), 2 degenerate normal, or a
// per-type evaluator's own code (P and derivatives written, N not).
void SgmEvalSurfaceD(const int32_t* blob, double u, double v, int32_t request, double* result,
                     int32_t* status);
// request = 10 m + d: derivative order d (0 to 3), m + 1 components of an
// N-dimensional spline. Status 0, 1 or a per-type evaluator's code.
void SgmEvalCurveD(const int32_t* blob, double t, int32_t request, double* result, int32_t* status);
void SgmEvalSolidD(const int32_t* blob, double u, double v, double w, int32_t request, double* result,
                   int32_t* status);
// The handedness of a parametric solid at up to three interior samples: 0
// with flag 1 for a left-handed and 0 for a right-handed one, 1 when no
// sample's determinant reaches 1e-6 (flag not written), 38000452 when it
// cannot be evaluated. A sample decides once |det| reaches tolerance.
int32_t SgmVerifySolid(const int32_t* blob, float tolerance, int32_t* flag);

// The blob's type data: word (word 5 - 1).
const int32_t* SgmBlockTypeData(const int32_t* blob);
// The normal of a placed surface: the cofactor matrix of the placement's 3 x 3
// part (matrix: header word 6 on) applied to normal. Returns 0.
int32_t SgmEvalSrfAdjustDbl(const int32_t* matrix, double* normal);

// Stubs of the primitive surface and solid types: they print that they should
// never run and return the number of characters printed (67 and 65).
int32_t SgmEvalPrimitiveSurface(const int32_t* blob, double u, double v, int32_t request, double tolerance,
                                double* result);
int32_t SgmEvalPrimitiveSolid(const int32_t* blob, double u, double v, double w, int32_t request,
                              double tolerance, double* result);

// A surface evaluation that steps off a degenerate point; returns its status.
int32_t SrfNormalDbl(const int32_t* blob, double u, double v, int32_t request, double* result);
int32_t SrfNormalAtDbl(const int32_t* blob, double u, double v, int32_t request, double* result);

// 1 while an evaluation runs inside a stored blob that a reference resolved
// to (a read address of the record store): evaluators that keep cache words
// in their blob must not write them then.
int32_t SgmEvalInStoredBlob();
}

// Marks the evaluations made during its lifetime as inside a stored blob.
class SgmStoredBlobScope {
public:
    explicit SgmStoredBlobScope(bool stored) : stored_(stored)
    {
        if (stored_) {
            enter();
        }
    }
    ~SgmStoredBlobScope()
    {
        if (stored_) {
            leave();
        }
    }
    SgmStoredBlobScope(const SgmStoredBlobScope&) = delete;
    SgmStoredBlobScope& operator=(const SgmStoredBlobScope&) = delete;

private:
    static void enter();
    static void leave();
    bool stored_;
};

// The surface dispatcher with clamping switched off for this call alone, as
// the blob's no-clamp word would: for evaluators that may not set that word.
void sgmEvalSurfaceUnclamped(const int32_t* blob, double u, double v, int32_t request, double* result,
                             int32_t* status);
