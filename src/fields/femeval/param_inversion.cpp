// Inversion of points on element forms. The current forms hold the form of
// the running Newton stage with P taken off its constant terms, so that the
// callbacks evaluate S - P directly.
#include "fields/femeval/param_inversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "femeval/power_forms.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/scaled_lu.h"

namespace {

// Room for three components of 4, 16 and 64 coefficients. The Newton callbacks take no context
// argument, so the form reaches them through this state.
struct CurrentForms {
    float curve[12] = {};
    float patch[48] = {};
    float hyperpatch[192] = {};
};

CurrentForms& current()
{
    // One instance serves all inversions, so a second one must not start on the same kind of form
    // while a Newton stage is running.
    static CurrentForms f;
    return f;
}

// Copies n components of `slots` coefficients, P off each constant term.
void setCurrent(float* to, const float* form, const float* point, int32_t slots)
{
    std::memcpy(to, form, sizeof(float) * 3 * slots);
    // The constant term is the last coefficient of each component: with 16 slots these are words
    // 15, 31 and 47.
    for (int32_t c = 0; c < 3; ++c) to[c * slots + slots - 1] -= point[c];
}

double dot3(const float* a, const float* b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }

double distance3(const float* a, const float* b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Gradient and Hessian of |D|^2 from D and the partial derivatives of S
// (first[i], second[i][j], 3 components each).
void distanceDerivatives(int32_t n, const float* d, const float* const first[3], const float* const second[3][3],
                         float* grad, float* hess)
{
    for (int32_t i = 0; i < n; ++i) {
        // D is S - P and P is fixed, so the derivative of |D|^2 along parameter i is twice D dot
        // first[i]. The Hessian adds the curvature term D dot second[i][j], which can make it
        // indefinite away from a minimum.
        grad[i] = static_cast<float>(2.0 * dot3(d, first[i]));
        for (int32_t j = 0; j < n; ++j)
            hess[i + n * j] = static_cast<float>(2.0 * (dot3(first[i], first[j]) + dot3(d, second[i][j])));
    }
}

// The current form already has P taken off, so v comes back as S - P. Order 4 has its own
// evaluator; orders 2 and 3 share the general one, which is told the order.
void solidResidual(int32_t h, const float* x, float* grad, float* hess)
{
    const int32_t n = 3;
    float v[3], du[3], dv[3], dw[3], duu[3], duv[3], duw[3], dvv[3], dvw[3], dww[3];
    const CurrentForms& f = current();
    if (h == 4)
        FLD_HYPERPATCH_CUBIC_D2(f.hyperpatch, &x[0], &x[1], &x[2], &n, v, du, dv, dw, duu, duv, duw, dvv, dvw, dww);
    else
        FLD_HYPERPATCH_VALUE_D2(&h, f.hyperpatch, &x[0], &x[1], &x[2], &n, v, du, dv, dw, duu, duv, duw, dvv, dvw,
                                dww);
    const float* const first[3] = {du, dv, dw};
    const float* const second[3][3] = {{duu, duv, duw}, {duv, dvv, dvw}, {duw, dvw, dww}};
    distanceDerivatives(3, v, first, second, grad, hess);
}

void clampInto01(float* x, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) x[i] = std::clamp(x[i], 0.0f, 1.0f);
}

// Clamps into [0, 1] when every coordinate lies in [-tol, 1 + tol].
void clampNear(float* x, int32_t n, float tol)
{
    // All or nothing: with tol 0.01, (1.005, 0.5) becomes (1, 0.5), but (1.005, 1.2) stays
    // unchanged so that the caller can still see it lies outside.
    for (int32_t i = 0; i < n; ++i)
        if (x[i] < -tol || x[i] > 1.0f + tol) return;
    clampInto01(x, n);
}

// Runs the solver and then checks what it found. A vanishing gradient also occurs at a maximum or
// a saddle, so the Hessian is evaluated again at the result and must be positive definite;
// otherwise fail is set and the callers turn to their fallback.
void newtonStage(float* x, int32_t n, FldNewtonCallback callback, float tol, int32_t minIter, int32_t tries,
                 int32_t* fail)
{
    // work holds the n * n Hessian followed by the gradient, 9 + 3 words for n = 3.
    float work[12], step[3], scale[3];
    int32_t pivot[3], iter = 0;
    PARAM_NEWTON_SOLVE(x, &n, callback, &tol, work, step, scale, pivot, &minIter, &tries, &iter, fail);
    if (*fail != 0) return;
    float grad[3], hess[9];
    const int32_t want = 1;
    int32_t cbFail = 0;
    callback(x, grad, hess, &want, &cbFail);
    if (cbFail != 0 || FLD_POSDEF_TEST(hess, &n, &tol) == 0) {
        *fail = 1;
        return;
    }
    clampNear(x, n, tol);
}

// The projected tangent steps shared by the patch and hyperpatch fallbacks:
// eval gives S and its n first derivatives at x.
template <class Eval>
void tangentSteps(int32_t n, const float* point, const float* start, float t, int32_t tries, float* params,
                  int32_t* fail, Eval eval)
{
    // fail stays 1 until a stopping test is met, so running out of tries or diverging both report
    // failure, with params at the last iterate.
    std::copy(start, start + n, params);
    *fail = 1;
    float previous[3] = {};
    int32_t counts[3] = {};
    for (int32_t k = 1; k <= tries; ++k) {
        float s[3], d[3][3];
        eval(params, s, d);
        if (distance3(s, point) <= t) {
            *fail = 0;
            return;
        }
        const float r[3] = {point[0] - s[0], point[1] - s[1], point[2] - s[2]};
        float delta[3];
        bool small = true;
        for (int32_t i = 0; i < n; ++i) {
            double a = dot3(d[i], d[i]);
            // At a collapsed edge the tangent vanishes; a divisor of 1 avoids dividing by zero and
            // keeps the step tiny.
            if (std::fabs(a) <= t) a = 1.0;
            // Each direction gets its own projection of the residual, as if the tangents were
            // orthogonal. Skewed tangents are therefore handled by repeating the step, not by one
            // solve.
            delta[i] = static_cast<float>(dot3(r, d[i]) / a);
            // A step counts against its direction when it is larger than the last one and differs
            // from it by more than 10: a step of 20 after one of 5 counts. The fourth such step in
            // one direction gives up.
            if (k >= 2 && std::fabs(delta[i]) > std::fabs(previous[i]) && std::fabs(delta[i] - previous[i]) > 10.0f &&
                ++counts[i] > 3)
                return;
            small = small && std::fabs(delta[i]) <= 1e-6f;
        }
        // A point off the form never gets within t of it, so steps that have died out in all
        // directions also count as success.
        if (small) {
            *fail = 0;
            return;
        }
        // Steps are applied after all directions are computed, so that each uses the same S and
        // residual.
        for (int32_t i = 0; i < n; ++i) {
            params[i] += delta[i];
            previous[i] = delta[i];
        }
    }
}

// Finishes the three kinds of inversion. dist is measured at the parameters clamped into [0, 1]
// whatever clamp says, while nearest follows the returned params. For params (1.2, 0.5) and clamp
// 0, dist belongs to (1, 0.5) and nearest to (1.2, 0.5).
void commonEnd(int32_t clamp, int32_t n, const float* point, float* params, float* dist, float* nearest,
               void (*eval)(const float* x, float* s, const void* ctx), const void* ctx)
{
    float c[3] = {0, 0, 0};
    std::copy(params, params + n, c);
    clampInto01(c, n);
    if (clamp == 1) std::copy(c, c + n, params);
    float s[3];
    eval(c, s, ctx);
    *dist = static_cast<float>(distance3(point, s));
    if (clamp != 1) eval(params, s, ctx);
    std::copy(s, s + 3, nearest);
}

void curveAt(const float* x, float* s, const void* form)
{
    const int32_t n = 3;
    GEO_CUBIC_EVAL(static_cast<const float*>(form), &x[0], &n, s);
}

void patchAt(const float* x, float* s, const void* form)
{
    const int32_t n = 3;
    BICUBIC_PATCH_EVAL(static_cast<const float*>(form), &x[0], &x[1], &n, s);
}

// commonEnd passes a single context pointer, and the hyperpatch evaluator needs both the order and
// the form.
struct HyperAt {
    int32_t p;
    const float* form;
};

void hyperpatchAt(const float* x, float* s, const void* ctx)
{
    const HyperAt* h = static_cast<const HyperAt*>(ctx);
    const int32_t n = 3;
    FLD_HYPERPATCH_VALUE(&h->p, h->form, &x[0], &x[1], &x[2], &n, s);
}

} // namespace

extern "C" {

// A dim outside 1 to 3 counts as inside. u, v and w are read for any dim, so callers must pass a
// valid pointer even for an unused coordinate.
int32_t FLD_INSIDE_PARAM(const int32_t* dim, const float* tol, const float* u, const float* v, const float* w)
{
    if (*dim < 1 || *dim > 3) return 1;
    const float x[3] = {*u, *v, *w};
    for (int32_t i = 0; i < *dim; ++i)
        if (x[i] < -*tol || x[i] > 1.0f + *tol) return 0;
    return 1;
}

// Newton iteration on the gradient that the callback returns: each pass evaluates at x, tests,
// solves the Hessian system for step and subtracts it. work needs n * n + n words. On success x is
// the point at which the gradient passed the test.
void PARAM_NEWTON_SOLVE(float* x, const int32_t* n, FldNewtonCallback callback, const float* tol, float* work,
                        float* step, float* scale, int32_t* pivot, const int32_t* minIter, const int32_t* maxIter,
                        int32_t* iterOut, int32_t* fail)
{
    const int32_t m = *n;
    *iterOut = 0;
    *fail = 0;
    if (*maxIter < 1) {
        *fail = 1;
        return;
    }
    // A failure in the first pass calls undo before any step was taken; the zeros make that
    // harmless.
    std::fill(step, step + m, 0.0f);
    float* hess = work;
    float* grad = work + m * m;
    // s is a squared gradient length, so it is compared with the squared tolerance and the sign of
    // tol does not matter here.
    const double tol2 = double(*tol) * *tol;
    double previous = 0;
    auto undo = [&] {
        for (int32_t i = 0; i < m; ++i) x[i] += step[i];
    };
    for (;;) {
        const int32_t want = 1;
        int32_t cbFail = 0;
        callback(x, grad, hess, &want, &cbFail);
        bool huge = false;
        double s = 0;
        for (int32_t i = 0; i < m; ++i) {
            huge = huge || std::fabs(grad[i]) > 1e15f;
            s += double(grad[i]) * grad[i];
        }
        // A gradient that grew since the last pass means the step went wrong. x goes back to the
        // point before that step, and the solve fails.
        if (cbFail != 0 || huge || (*iterOut > 0 && s > previous + tol2)) {
            *fail = 1;
            undo();
            return;
        }
        // minIter 1 forces one step even from a start whose gradient already vanishes, while
        // minIter 0 accepts such a start.
        if (*iterOut >= *minIter && s < tol2) return;
        const float pivotTol = 1e-4f;
        int32_t singular = 0;
        LU_DECOMP_SCALED(hess, step, grad, n, &pivotTol, pivot, scale, &singular);
        if (singular != 0) {
            *fail = 1;
            return;
        }
        for (int32_t i = 0; i < m; ++i) x[i] -= step[i];
        ++*iterOut;
        previous = s;
        // The last allowed step is not evaluated any more: with maxIter 10, convergence must show
        // after at most nine steps. x keeps the tenth.
        if (*iterOut > *maxIter - 1) {
            *fail = 1;
            return;
        }
    }
}

// Tests that the leading minors all exceed tol. The negated comparisons make a NaN fail as well.
int32_t FLD_POSDEF_TEST(const float* m, const int32_t* n, const float* tol)
{
    if (!(m[0] > *tol)) return 0;
    // m is column-major, so m[n + 1] is the second diagonal entry for n = 2 and n = 3 alike.
    if (*n >= 2 && !(double(m[0]) * m[*n + 1] - double(m[1]) * m[*n] > *tol)) return 0;
    if (*n == 3 && !(FLD_MAT3_DET(m) > *tol)) return 0;
    return 1;
}

// Works on the curve form that FLD_CURVE_NEWTON stored last, so setCurrent must have run for this
// point first.
void FLD_CURVE_RESIDUAL(const float* x, float* grad, float* hess, const int32_t*, int32_t* fail)
{
    const int32_t n = 3;
    float v[3], d1[3], d2[3];
    CUBIC_SEG_EVAL(current().curve, &x[0], &n, v, d1, d2);
    const float* const first[3] = {d1};
    const float* const second[3][3] = {{d2}};
    distanceDerivatives(1, v, first, second, grad, hess);
    *fail = 0;
}

void FLD_PATCH_RESIDUAL(const float* x, float* grad, float* hess, const int32_t*, int32_t* fail)
{
    const int32_t n = 3;
    float v[3], du[3], dv[3], duu[3], duv[3], dvv[3];
    BICUBIC_PATCH_EVAL_D2(current().patch, &x[0], &x[1], &n, v, du, dv, duu, duv, dvv);
    const float* const first[3] = {du, dv};
    const float* const second[3][3] = {{duu, duv}, {duv, dvv}};
    distanceDerivatives(2, v, first, second, grad, hess);
    *fail = 0;
}

void FLD_HYPERPATCH_RESIDUAL(const float* x, float* grad, float* hess, const int32_t*, int32_t* fail)
{
    solidResidual(4, x, grad, hess);
    *fail = 0;
}

void FLD_SOLID_RESIDUAL_QUAD(const float* x, float* grad, float* hess, const int32_t*, int32_t* fail)
{
    // Far outside the unit cube the evaluation is refused; the solver then takes back its last
    // step and reports failure.
    for (int32_t i = 0; i < 3; ++i)
        if (x[i] < -100.0f || x[i] > 100.0f) {
            *fail = 1;
            return;
        }
    solidResidual(3, x, grad, hess);
    *fail = 0;
}

void FLD_SOLID_RESIDUAL_LIN(const float* x, float* grad, float* hess, const int32_t*, int32_t* fail)
{
    solidResidual(2, x, grad, hess);
    *fail = 0;
}

void FLD_CURVE_START(const float* point, const float* form, const int32_t* samples, float* startOut)
{
    // best is a squared distance, so a sample 1e5 or more from the point is not taken and the
    // start stays at 0.
    double best = 1e10;
    startOut[0] = 0.0f;
    for (int32_t i = 0; i < *samples; ++i) {
        const float t = float(i) / float(*samples - 1);
        // The ends are skipped: four samples give 0, 1/3, 2/3 and 1, of which 1/3 and 2/3 compete.
        // samples must be at least 2 because of the divisor.
        if (t < 0.001f || t > 0.999f) continue;
        float s[3];
        curveAt(&t, s, form);
        const double d = distance3(s, point);
        if (d * d < best) {
            best = d * d;
            startOut[0] = t;
        }
    }
}

void FLD_PATCH_START(const int32_t* p, const float* point, const float* form, const int32_t* samples,
                     float* startOut)
{
    double best = 1e10;
    startOut[0] = startOut[1] = 0.0f;
    const int32_t n = 3;
    // Unlike the curve search this one includes the borders: three samples try 0, 0.5 and 1 in
    // each direction, nine points in all. On a tie the earlier point stays.
    for (int32_t i = 0; i < *samples; ++i)
        for (int32_t j = 0; j < *samples; ++j) {
            const float u = float(i) / float(*samples - 1), v = float(j) / float(*samples - 1);
            float s[3];
            FLD_PATCH_VALUE(p, form, &u, &v, &n, s);
            const double d = distance3(s, point);
            if (d * d < best) {
                best = d * d;
                startOut[0] = u;
                startOut[1] = v;
            }
        }
}

void FLD_HYPERPATCH_START(const int32_t* p, const float* point, const float* form, const int32_t* samples,
                          float* startOut)
{
    double best = 1e10;
    startOut[0] = startOut[1] = startOut[2] = 0.0f;
    const int32_t n = 3;
    // The cost grows with the cube of samples; three of them mean 27 evaluations.
    for (int32_t i = 0; i < *samples; ++i)
        for (int32_t j = 0; j < *samples; ++j)
            for (int32_t k = 0; k < *samples; ++k) {
                const float m = float(*samples - 1);
                const float u = float(i) / m, v = float(j) / m, w = float(k) / m;
                float s[3];
                FLD_HYPERPATCH_VALUE(p, form, &u, &v, &w, &n, s);
                const double d = distance3(s, point);
                if (d * d < best) {
                    best = d * d;
                    startOut[0] = u;
                    startOut[1] = v;
                    startOut[2] = w;
                }
            }
}

void FLD_CURVE_NEWTON(const float* point, const float* form, const float* start, const float* tau,
                      const int32_t* tries, float* params, int32_t* fail)
{
    setCurrent(current().curve, form, point, 4);
    params[0] = start[0];
    float work[2], step[1], scale[1];
    int32_t pivot[1], iter = 0;
    const int32_t n = 1, minIter = 0;
    PARAM_NEWTON_SOLVE(params, &n, FLD_CURVE_RESIDUAL, tau, work, step, scale, pivot, &minIter, tries, &iter, fail);
    if (*fail != 0) return;
    float grad[1], hess[1];
    const int32_t want = 1;
    int32_t cbFail = 0;
    FLD_CURVE_RESIDUAL(params, grad, hess, &want, &cbFail);
    // With a positive tau this is looser than the test in newtonStage: a curvature of zero or
    // slightly below passes, and only a clear maximum is refused.
    if (hess[0] <= -*tau) {
        *fail = 1;
        return;
    }
    clampNear(params, 1, *tau);
}

void FLD_PATCH_NEWTON(const float* point, const float* form, const float* start, const float* tau,
                      const int32_t* tries, float* params, int32_t* fail)
{
    setCurrent(current().patch, form, point, 16);
    std::copy(start, start + 2, params);
    newtonStage(params, 2, FLD_PATCH_RESIDUAL, *tau, 1, *tries, fail);
}

void FLD_HYPERPATCH_NEWTON(const int32_t* p, const float* point, const float* form, const float* start,
                           const float* tau, const int32_t* tries, float* params, int32_t* fail)
{
    setCurrent(current().hyperpatch, form, point, 64);
    std::copy(start, start + 3, params);
    // The order p picks the evaluator behind the callback; a p other than 2 or 3 is treated as
    // cubic. The stored form has 64 coefficients a component in each case.
    const FldNewtonCallback callback =
        *p == 2 ? FLD_SOLID_RESIDUAL_LIN : *p == 3 ? FLD_SOLID_RESIDUAL_QUAD : FLD_HYPERPATCH_RESIDUAL;
    newtonStage(params, 3, callback, *tau, 1, *tries, fail);
}

// The curve's own tangent iteration, kept apart from tangentSteps because its tests differ: a
// vanishing tangent ends it as a failure, and after the first pass it looks at how far S has
// moved.
void FLD_CURVE_FALLBACK(const float* point, const float* form, const float* start, const float* t,
                        const int32_t* tries, float* params, int32_t* fail)
{
    params[0] = start[0];
    *fail = 1;
    const int32_t n = 3;
    float s[3], last[3];
    GEO_CUBIC_EVAL(form, &params[0], &n, s);
    float previous = 0.0f;
    int32_t count = 0;
    for (int32_t k = 1; k <= *tries; ++k) {
        float tangent[3];
        CUBIC_CRV_TANGENT(form, &params[0], tangent);
        const double a = dot3(tangent, tangent);
        if (a <= *t) return;
        // The first pass asks whether the start already hits the point. Later passes compare S
        // with the position before, so a curve point that has stopped moving is accepted even if
        // the target lies off the curve.
        const double gap = k == 1 ? distance3(s, point) : distance3(s, last);
        if (gap <= *t) {
            *fail = 0;
            return;
        }
        const float r[3] = {point[0] - s[0], point[1] - s[1], point[2] - s[2]};
        const float delta = static_cast<float>(dot3(r, tangent) / a);
        if (k >= 2 && std::fabs(delta) > std::fabs(previous) && std::fabs(delta - previous) > 10.0f && ++count > 3)
            return;
        if (std::fabs(delta) <= 1e-6f) {
            *fail = 0;
            return;
        }
        params[0] += delta;
        previous = delta;
        std::copy(s, s + 3, last);
        // S must be evaluated anew after the step, since the next pass takes the gap and the
        // residual from it.
        GEO_CUBIC_EVAL(form, &params[0], &n, s);
    }
}

void FLD_PATCH_FALLBACK(const float* point, const float* form, const float* start, const float* t,
                        const int32_t* tries, float* params, int32_t* fail)
{
    tangentSteps(2, point, start, *t, *tries, params, fail, [&](const float* x, float* s, float (*d)[3]) {
        const int32_t n = 3;
        FLD_PATCH_DERIVS(form, &x[0], &x[1], &n, s, d[0], d[1]);
    });
}

void FLD_HYPERPATCH_FALLBACK(const float* point, const float* form, const float* start, const float* t,
                             const int32_t* tries, float* params, int32_t* fail)
{
    tangentSteps(3, point, start, *t, *tries, params, fail, [&](const float* x, float* s, float (*d)[3]) {
        const int32_t n = 3;
        FLD_HYPERPATCH_DERIVS(form, &x[0], &x[1], &x[2], &n, s, d[0], d[1], d[2]);
    });
}

// Newton first, then the tangent fallback from the same start. start is read even when hasStart is
// 0. On failure dist and nearest are left unwritten.
void FLD_INVERT_CURVE(const int32_t* clamp, const float* point, const float* form, const int32_t* hasStart,
                      const float* start, const float* tau, const float* t, const int32_t* tries, float* params,
                      float* dist, float* nearest, int32_t* fail)
{
    float first[1] = {start[0]};
    const int32_t samples = 4;
    if (*hasStart == 0) FLD_CURVE_START(point, form, &samples, first);
    // The curve stage receives tau with its sign turned, so a negative tau gives it the positive
    // tolerance that its curvature test and clamp need.
    const float positive = -*tau;
    FLD_CURVE_NEWTON(point, form, first, &positive, tries, params, fail);
    if (*fail != 0) FLD_CURVE_FALLBACK(point, form, first, t, tries, params, fail);
    if (*fail != 0) return;
    commonEnd(*clamp, 1, point, params, dist, nearest, curveAt, form);
}

void FLD_INVERT_PATCH(const int32_t* clamp, const float* point, const float* form, const int32_t* p,
                      const int32_t* hasStart, const float* start, const float* tau, const float* t,
                      const int32_t* tries, float* params, float* dist, float* nearest, int32_t* fail)
{
    float first[2] = {start[0], start[1]};
    const int32_t samples = 3, dim = 2;
    if (*hasStart == 0) FLD_PATCH_START(p, point, form, &samples, first);
    FLD_PATCH_NEWTON(point, form, first, tau, tries, params, fail);
    // The solver squares its tolerance, but the range test needs a positive one, hence the
    // absolute value.
    const float tol = std::fabs(*tau), none = 0.0f;
    // A patch result that converged outside the unit square is not accepted as it stands. The
    // fallback starts again from first and replaces both params and fail.
    if (*fail != 0 || FLD_INSIDE_PARAM(&dim, &tol, &params[0], &params[1], &none) == 0)
        FLD_PATCH_FALLBACK(point, form, first, t, tries, params, fail);
    if (*fail != 0) return;
    commonEnd(*clamp, 2, point, params, dist, nearest, patchAt, form);
}

void FLD_INVERT_HYPERPATCH(const int32_t* clamp, const float* point, const float* form, const int32_t* p,
                           const int32_t* hasStart, const float* start, const float* tau, const float* t,
                           const int32_t* tries, float* params, float* dist, float* nearest, int32_t* fail)
{
    float first[3] = {start[0], start[1], start[2]};
    const int32_t samples = 3;
    if (*hasStart == 0) FLD_HYPERPATCH_START(p, point, form, &samples, first);
    FLD_HYPERPATCH_NEWTON(p, point, form, first, tau, tries, params, fail);
    // The fallback restarts from first, so a Newton run that wandered off does not affect it.
    if (*fail != 0) FLD_HYPERPATCH_FALLBACK(point, form, first, t, tries, params, fail);
    if (*fail != 0) return;
    const HyperAt at{*p, form};
    commonEnd(*clamp, 3, point, params, dist, nearest, hyperpatchAt, &at);
}

// The normal is the cross product of the two edges from c1, and the plane satisfies n dot x +
// planeOut[3] = 0. Corners (0,0,2), (1,0,2), (0,1,2) give (0, 0, 1, -2).
void PLANE_3PT(const float* c1, const float* c2, const float* c3, float* planeOut, int32_t* flag)
{
    const double a[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
    const double b[3] = {c3[0] - c1[0], c3[1] - c1[1], c3[2] - c1[2]};
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    *flag = length < 1e-5 ? 1 : 0;
    // A cross product shorter than 1e-5 means nearly collinear corners; planeOut is then not
    // written, so callers must test flag.
    if (*flag != 0) return;
    for (int32_t c = 0; c < 3; ++c) planeOut[c] = static_cast<float>(n[c] / length);
    planeOut[3] = static_cast<float>(-dot3(planeOut, c1));
}

void FLD_TRIANGLE_PLANE_PROJECT(const float* corners, const float* point, float* projOut)
{
    float plane[4];
    int32_t flag = 0;
    PLANE_3PT(corners, corners + 3, corners + 6, plane, &flag);
    // The copy is made first so that a degenerate triangle returns the point unchanged.
    std::copy(point, point + 3, projOut);
    if (flag != 0) return;
    const float r[3] = {point[0] - corners[0], point[1] - corners[1], point[2] - corners[2]};
    // Signed height above the plane through the first corner: for the plane z = 2 and the point
    // (0.3, 0.3, 5), h is 3 and the result is (0.3, 0.3, 2).
    const double h = dot3(r, plane);
    for (int32_t c = 0; c < 3; ++c) projOut[c] = static_cast<float>(point[c] - h * plane[c]);
}

// Solves for barycentric weights from two coordinate axes and turns them into the patch
// parameters. The axes are chosen so that the corners differ along them by at least tol; without
// two such axes the result is 1.
int32_t FLD_TRIANGLE_SOLVE(const float* projected, const float* corners, const float* tolT, float* paramsOut)
{
    const float* c1 = corners;
    const float* c2 = corners + 3;
    const float* c3 = corners + 6;
    const float tol = *tolT;
    auto apart = [&](const float* a, const float* b, int32_t axis) { return std::fabs(a[axis] - b[axis]) >= tol; };
    int32_t r1 = -1, r2 = -1;
    // An axis on which c2 and c3 agree but c1 differs is preferred, because that row alone then
    // fixes the weight of c1.
    for (int32_t a = 0; a < 3 && r1 < 0; ++a)
        if (!apart(c2, c3, a) && apart(c1, c3, a)) r1 = a;
    for (int32_t a = 0; a < 3 && r1 < 0; ++a)
        if (apart(c1, c3, a)) r1 = a;
    // The second axis must separate c2 from c3 and differ from the first, or the rows could not
    // tell their weights apart.
    for (int32_t a = 0; a < 3 && r2 < 0; ++a)
        if (a != r1 && apart(c2, c3, a)) r2 = a;
    if (r1 < 0 || r2 < 0) return 1;
    // Rows: the barycentric sum and the two coordinate rows (column-major).
    float m[9] = {1.0f, c1[r1], c1[r2], 1.0f, c2[r1], c2[r2], 1.0f, c3[r1], c3[r2]};
    float b[3] = {1.0f, projected[r1], projected[r2]}, lambda[3], scale[3];
    int32_t pivot[3], flag = 0;
    const int32_t n = 3;
    LU_DECOMP_SCALED(m, lambda, b, &n, &tol, pivot, scale, &flag);
    if (flag != 0) return 1;
    // The element form places node 1 at (1, 0), node 2 at (0, 1) and node 3
    // at (0, 0), corner (1, 1) repeating node 1: x = u c1 + (1 - u) ((1 - v) c3 + v c2).
    const float rest = 1.0f - lambda[0];
    paramsOut[0] = lambda[0];
    // At node 1 rest is zero and v has no influence, so 0 replaces the division. Weights (0.5,
    // 0.25, 0.25) give u = 0.5 and v = 0.25 / 0.5 = 0.5.
    paramsOut[1] = std::fabs(rest) <= tol ? 0.0f : lambda[1] / rest;
    return 0;
}

void FLD_INVERT_TRIANGLE(const int32_t* clamp, const float* point, const int32_t* rows, const float* nodeCoords,
                         const float* form, const float* t, float* params, float* dist, float* nearest,
                         int32_t* fail)
{
    float corners[9];
    // rows count from 1 and pick the three corners out of nodeCoords, which holds 3 words a node.
    for (int32_t k = 0; k < 3; ++k) std::copy(nodeCoords + 3 * (rows[k] - 1), nodeCoords + 3 * rows[k], corners + 3 * k);
    float projected[3];
    FLD_TRIANGLE_PLANE_PROJECT(corners, point, projected);
    const float tol = 0.001f * *t;
    *fail = FLD_TRIANGLE_SOLVE(projected, corners, &tol, params);
    if (*fail != 0) return;
    // The original point goes in, not the projected one, so dist includes the height above the
    // triangle.
    commonEnd(*clamp, 2, point, params, dist, nearest, patchAt, form);
}

} // extern "C"
