// Power-form evaluators of cubic segments, patches and hyperpatches, summed
// in double precision.
#include "femeval/power_forms.h"

namespace {

// Powers of one parameter up to degree: row r holds the r-th derivative of
// t^i at index i (higher powers 0).
struct Powers {
    // Starts all zero, so powers above the degree drop out of every sum without the loops having
    // to know the degree.
    double d[3][4] = {};
    Powers(double t, int degree)
    {
        // For t = 2 and degree 3 the rows become 1, 2, 4, 8, then 0, 1, 4, 12, then 0, 0, 2, 12.
        // Row 0 must be filled in rising order, because each entry and both derivative rows build
        // on lower powers already stored.
        for (int i = 0; i <= degree && i < 4; ++i) {
            d[0][i] = i == 0 ? 1.0 : d[0][i - 1] * t;
            d[1][i] = i == 0 ? 0.0 : i * d[0][i - 1];
            d[2][i] = i < 2 ? 0.0 : i * (i - 1) * d[0][i - 2];
        }
    }
};

// Slots run from the highest power down: u^3 v^3 is slot 0, u alone is slot 14 and the constant is
// slot 15.
inline int patchSlot(int i, int j) { return 4 * (3 - j) + (3 - i); }
// Each power of w owns a block of 16 patch slots, w^3 first, so the constant lands at 48 + 15 =
// 63.
inline int hyperSlot(int i, int j, int k) { return 16 * (3 - k) + patchSlot(i, j); }

// Sums one component of a patch. The arguments ru and rv are derivative orders from 0 to 2 that
// pick the row of each Powers, so 1 and 1 give the mixed derivative.
double patchTerm(const float* k, const Powers& pu, const Powers& pv, int ru, int rv)
{
    double s = 0;
    // All 16 slots are read even for lower degrees, the surplus ones multiplied by 0, so they must
    // hold finite numbers: a NaN there would spoil the sum.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) s += k[patchSlot(i, j)] * pu.d[ru][i] * pv.d[rv][j];
    return s;
}

// The same sum over 64 slots with a third order for w; here l is the power of w, since k already
// names the coefficients.
double hyperTerm(const float* k, const Powers& pu, const Powers& pv, const Powers& pw, int ru, int rv, int rw)
{
    double s = 0;
    for (int l = 0; l < 4; ++l)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) s += k[hyperSlot(i, j, l)] * pu.d[ru][i] * pv.d[rv][j] * pw.d[rw][l];
    return s;
}

// The powers depend only on the point, so they are built once and shared by the n components, each
// 16 floats further on.
void patchValues(int degree, const float* patch, float u, float v, int32_t n, float* values)
{
    const Powers pu(u, degree), pv(v, degree);
    for (int32_t c = 0; c < n; ++c) values[c] = static_cast<float>(patchTerm(patch + 16 * c, pu, pv, 0, 0));
}

// All six outputs are written for each component, so none of the pointers may be null. The double
// sums are narrowed to float only when stored.
void patchD2(int degree, const float* patch, float u, float v, int32_t n, float* value, float* du, float* dv,
             float* duu, float* duv, float* dvv)
{
    const Powers pu(u, degree), pv(v, degree);
    for (int32_t c = 0; c < n; ++c) {
        const float* k = patch + 16 * c;
        value[c] = static_cast<float>(patchTerm(k, pu, pv, 0, 0));
        du[c] = static_cast<float>(patchTerm(k, pu, pv, 1, 0));
        dv[c] = static_cast<float>(patchTerm(k, pu, pv, 0, 1));
        duu[c] = static_cast<float>(patchTerm(k, pu, pv, 2, 0));
        duv[c] = static_cast<float>(patchTerm(k, pu, pv, 1, 1));
        dvv[c] = static_cast<float>(patchTerm(k, pu, pv, 0, 2));
    }
}

// Evaluates whichever of the ten results have a destination; a null entry in out skips its 64-term
// sum, which lets the value-only and first-derivative routines share this loop.
void hyperD2(int degree, const float* hp, float u, float v, float w, int32_t n, float* const out[10])
{
    // Derivative orders in u, v and w for each slot of out. The rows must stay in step with the
    // pointer lists built by the callers below: row 5, for example, is duv.
    static const int kOrders[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                       {1, 1, 0}, {1, 0, 1}, {0, 2, 0}, {0, 1, 1}, {0, 0, 2}};
    const Powers pu(u, degree), pv(v, degree), pw(w, degree);
    for (int32_t c = 0; c < n; ++c)
        for (int r = 0; r < 10; ++r)
            if (out[r])
                out[r][c] = static_cast<float>(
                    hyperTerm(hp + 64 * c, pu, pv, pw, kOrders[r][0], kOrders[r][1], kOrders[r][2]));
}

// Any count other than 2 or 3 is taken as cubic, not only 4, so a bad count is not reported.
int degreeOfPoints(int32_t p) { return p == 2 ? 1 : p == 3 ? 2 : 3; }

} // namespace

extern "C" {

void CUBIC_SEG_EVAL(const float* segments, const float* t, const int32_t* n, float* values, float* firsts,
                    float* seconds)
{
    // Working in double also carries the products below in double, although the coefficients are
    // float.
    const double x = *t;
    for (int32_t c = 0; c < *n; ++c) {
        const float* s = segments + 4 * c;
        // Nested form of the cubic and its two derivatives. Coefficients 1, 2, 3, 4 at x = 2 give
        // the value 26, the first derivative 23 and the second 16.
        values[c] = static_cast<float>(((s[0] * x + s[1]) * x + s[2]) * x + s[3]);
        firsts[c] = static_cast<float>((3.0 * s[0] * x + 2.0 * s[1]) * x + s[2]);
        seconds[c] = static_cast<float>(6.0 * s[0] * x + 2.0 * s[1]);
    }
}

void BICUBIC_PATCH_EVAL(const float* patch, const float* u, const float* v, const int32_t* n, float* values)
{
    patchValues(3, patch, *u, *v, *n, values);
}

void FLD_BIQUAD_PATCH(const float* patch, const float* u, const float* v, const int32_t* n, float* values)
{
    // Degree 2 zeroes the cubic powers, so the patch still needs its full 16 slots per component.
    patchValues(2, patch, *u, *v, *n, values);
}

void FLD_BILIN_PATCH(const float* patch, const float* u, const float* v, const int32_t* n, float* values)
{
    patchValues(1, patch, *u, *v, *n, values);
}

void FLD_PATCH_VALUE(const int32_t* p, const float* patch, const float* u, const float* v, const int32_t* n,
                     float* values)
{
    // Here p counts points per direction, so 2 selects the bilinear form, which is degree 1.
    patchValues(degreeOfPoints(*p), patch, *u, *v, *n, values);
}

void BICUBIC_PATCH_EVAL_D2(const float* patch, const float* u, const float* v, const int32_t* n, float* value,
                           float* du, float* dv, float* duu, float* duv, float* dvv)
{
    patchD2(3, patch, *u, *v, *n, value, du, dv, duu, duv, dvv);
}

void FLD_BIQUAD_PATCH_D2(const float* patch, const float* u, const float* v, const int32_t* n, float* value,
                         float* du, float* dv, float* duu, float* duv, float* dvv)
{
    patchD2(2, patch, *u, *v, *n, value, du, dv, duu, duv, dvv);
}

void FLD_BILIN_PATCH_D2(const float* patch, const float* u, const float* v, const int32_t* n, float* value,
                        float* du, float* dv, float* duu, float* duv, float* dvv)
{
    patchD2(1, patch, *u, *v, *n, value, du, dv, duu, duv, dvv);
}

void FLD_PATCH_VALUE_D2(const int32_t* p, const float* patch, const float* u, const float* v, const int32_t* n,
                        float* value, float* du, float* dv, float* duu, float* duv, float* dvv)
{
    patchD2(degreeOfPoints(*p), patch, *u, *v, *n, value, du, dv, duu, duv, dvv);
}

float FLD_PATCH_DU(const float* patch, const float* u, const float* v)
{
    // Handles a single component and builds both power tables on each call; for several components
    // or both slopes, FLD_PATCH_DERIVS builds them once.
    return static_cast<float>(patchTerm(patch, Powers(*u, 3), Powers(*v, 3), 1, 0));
}

float FLD_PATCH_DV(const float* patch, const float* u, const float* v)
{
    return static_cast<float>(patchTerm(patch, Powers(*u, 3), Powers(*v, 3), 0, 1));
}

void FLD_PATCH_DERIVS(const float* patch, const float* u, const float* v, const int32_t* n, float* values,
                      float* du, float* dv)
{
    const Powers pu(*u, 3), pv(*v, 3);
    for (int32_t c = 0; c < *n; ++c) {
        const float* k = patch + 16 * c;
        values[c] = static_cast<float>(patchTerm(k, pu, pv, 0, 0));
        du[c] = static_cast<float>(patchTerm(k, pu, pv, 1, 0));
        dv[c] = static_cast<float>(patchTerm(k, pu, pv, 0, 1));
    }
}

void FLD_HYPERPATCH_VALUE(const int32_t* p, const float* hyperpatch, const float* u, const float* v, const float* w,
                          const int32_t* n, float* values)
{
    // The remaining nine pointers are initialized to null, so only the value is computed.
    float* const out[10] = {values};
    hyperD2(degreeOfPoints(*p), hyperpatch, *u, *v, *w, *n, out);
}

void FLD_HYPERPATCH_LAYERS(const float* hyperpatch, const float* u, const float* v, const float* w,
                           const int32_t* n, float* values)
{
    float* const out[10] = {values};
    hyperD2(3, hyperpatch, *u, *v, *w, *n, out);
}

void FLD_HYPERPATCH_VALUE_D2(const int32_t* h, const float* hyperpatch, const float* u, const float* v,
                             const float* w, const int32_t* n, float* value, float* du, float* dv, float* dw,
                             float* duu, float* duv, float* duw, float* dvv, float* dvw, float* dww)
{
    // The order of this list must match kOrders, or results would land in the wrong arrays.
    float* const out[10] = {value, du, dv, dw, duu, duv, duw, dvv, dvw, dww};
    hyperD2(degreeOfPoints(*h), hyperpatch, *u, *v, *w, *n, out);
}

void FLD_HYPERPATCH_CUBIC_D2(const float* hyperpatch, const float* u, const float* v, const float* w,
                             const int32_t* n, float* value, float* du, float* dv, float* dw, float* duu,
                             float* duv, float* duw, float* dvv, float* dvw, float* dww)
{
    float* const out[10] = {value, du, dv, dw, duu, duv, duw, dvv, dvw, dww};
    hyperD2(3, hyperpatch, *u, *v, *w, *n, out);
}

void FLD_HYPERPATCH_DERIVS(const float* hyperpatch, const float* u, const float* v, const float* w,
                           const int32_t* n, float* values, float* du, float* dv, float* dw)
{
    // Filling only the first four entries leaves the second derivatives null and therefore
    // skipped.
    float* const out[10] = {values, du, dv, dw};
    hyperD2(3, hyperpatch, *u, *v, *w, *n, out);
}

float FLD_MAT3_DET(const float* m)
{
    // The letters run row by row through the column-major array, so b, in row 1 and column 2, is
    // m[3]. Products are formed in double to lose less when they nearly cancel; a diagonal of 2,
    // 3, 4 gives 24.
    const double a = m[0], b = m[3], c = m[6], d = m[1], e = m[4], f = m[7], g = m[2], h = m[5], i = m[8];
    return static_cast<float>(a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g));
}

} // extern "C"
