// Evaluation of native curve records: the point and up to three derivatives
// with respect to the curve's own parameter.
#include "sgm/ugeval/native_records.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using Vec = double[3];

// Rows (q choose 0) .. (q choose q) for q = 0 .. 24.
struct BinomialTable {
    // Entries beyond i = q stay zero. The largest value, 24 choose 12 = 2704156, fits an int32_t.
    std::array<std::array<int32_t, kUgMaxOrder>, kUgMaxOrder> rows{};
    constexpr BinomialTable()
    {
        for (int32_t q = 0; q < kUgMaxOrder; ++q) {
            rows[q][0] = 1;
            // Pascal's rule: row 3, 1 3 3 1, gives row 4 as 1 4 6 4 1. The last entry has no
            // right-hand parent, so it adds 0.
            for (int32_t i = 1; i <= q; ++i)
                rows[q][i] = rows[q - 1][i - 1] + (i < q ? rows[q - 1][i] : 0);
        }
    }
};

constexpr BinomialTable kBinomials;

void Set(double* to, const double* a)
{
    std::memcpy(to, a, sizeof(Vec));
}

void Zero(double* to)
{
    to[0] = to[1] = to[2] = 0.0;
}

// to = a + s b
void AddScaled(double* to, const double* a, double s, const double* b)
{
    // Each component is read before it is written, so the target may be the same array as a or b.
    for (int32_t c = 0; c < 3; ++c)
        to[c] = a[c] + s * b[c];
}

// to = s a + r b
void Mix(double* to, double s, const double* a, double r, const double* b)
{
    for (int32_t c = 0; c < 3; ++c)
        to[c] = s * a[c] + r * b[c];
}

// Point plus derivatives of a curve that is linear in t.
void WriteLine(const double* point, double s, const double* tangent, int32_t order,
               NativeCurveResult* r)
{
    // Here s is the parameter distance from the point. Derivatives above the requested order are
    // left as the caller had them, as in the other evaluators.
    AddScaled(r->p, point, s, tangent);
    if (order >= 1)
        Set(r->d1, tangent);
    if (order >= 2)
        Zero(r->d2);
    if (order >= 3)
        Zero(r->d3);
}

// The ellipse centre + c X + s Y and its derivatives at angle t.
void WriteEllipse(const double* centre, const double* x, const double* y, int32_t order, double t,
                  NativeCurveResult* r)
{
    double s, c;
    crv_sin_cos(t, &s, &c);
    for (int32_t k = 0; k < 3; ++k)
        r->p[k] = centre[k] + c * x[k] + s * y[k];
    // Each derivative turns the pair (c, s) by a quarter: -s X + c Y, then -c X - s Y, then s X -
    // c Y.
    if (order >= 1)
        Mix(r->d1, c, y, -s, x);
    if (order >= 2)
        Mix(r->d2, -s, y, -c, x);
    if (order >= 3)
        Mix(r->d3, s, x, -c, y);
}

// Value of one coefficient set of degree q at x: power form up to degree 4,
// binomial-scaled Bernstein form above it, summed from the nearer end.
void EvalSet(const double* set, int32_t q, double x, double* out)
{
    // Horner's rule from the highest coefficient. This limit must match the one in
    // crv_bspline_span_coef that decides which sets are converted to power form. Degree 0 skips
    // the loop and returns its single point.
    if (q <= 4) {
        for (int32_t c = 0; c < 4; ++c) {
            double v = set[4 * q + c];
            for (int32_t j = q - 1; j >= 0; --j)
                v = v * x + set[4 * j + c];
            out[c] = v;
        }
        return;
    }
    // Factoring out the larger of x and 1 - x keeps the ratio w within -1 to 1 and the divisor at
    // least 0.5, also for x outside 0 to 1. For x = 0.25, v is 0.75 and w is 1/3.
    const bool nearStart = x <= 0.5;
    const double v = nearStart ? 1.0 - x : x;
    const double w = nearStart ? x / (1.0 - x) : (1.0 - x) / x;
    const double vq = std::pow(v, q);
    for (int32_t c = 0; c < 4; ++c) {
        double sum;
        if (nearStart) {
            sum = set[4 * q + c];
            for (int32_t i = q - 1; i >= 0; --i)
                sum = sum * w + set[4 * i + c];
        } else {
            // From the far end the powers of w run backwards, so point 0 carries the highest power
            // and Horner's rule starts there.
            sum = set[c];
            for (int32_t i = 1; i <= q; ++i)
                sum = sum * w + set[4 * i + c];
        }
        out[c] = sum * vq;
    }
}

// Power coefficients from binomial-scaled Bernstein points, in place:
// c_j = sum over i <= j of (-1)^(j-i) (q-i choose j-i) b_i.
void ToPowerForm(double* set, int32_t q)
{
    // Going down from q lets the conversion run in place, because c_j needs b_0 to b_j still
    // unconverted. c_0 equals b_0, so j = 0 is skipped. The scaled points 1, 4, 3 of degree 2
    // become 1, 2, 0, which is 1 + 2x.
    for (int32_t j = q; j >= 1; --j) {
        for (int32_t c = 0; c < 4; ++c) {
            double v = 0.0;
            for (int32_t i = 0; i <= j; ++i) {
                const double sign = (j - i) % 2 ? -1.0 : 1.0;
                v += sign * kBinomials.rows[q - i][j - i] * set[4 * i + c];
            }
            set[4 * j + c] = v;
        }
    }
}

// Points held by coefficient set l of a spline of order k.
int32_t SetPoints(int32_t k, int32_t l)
{
    // Set l has degree k - 1 - l and so k - l points. A derivative beyond the degree still keeps
    // one point, which holds zero. BsplineWordsPerSpan must add up to the same counts.
    return k - l > 0 ? k - l : 1;
}

} // namespace

int32_t UgBinomial(int32_t q, int32_t i)
{
    // Indices outside the triangle give 0 and do not reach the table.
    if (q < 0 || q >= kUgMaxOrder || i < 0 || i > q)
        return 0;
    return kBinomials.rows[q][i];
}

extern "C" {

void crv_sin_cos(double angle, double* sine, double* cosine)
{
    *sine = std::sin(angle);
    *cosine = std::cos(angle);
}

void crv_eval_point(NativePointData* data, int32_t order, double, NativeCurveResult* r)
{
    const Vec none = {0.0, 0.0, 0.0};
    // A zero tangent makes the point constant, so the parameter is ignored and every requested
    // derivative is zero.
    WriteLine(data->point, 0.0, none, order, r);
}

void crv_eval_line(NativeLineData* data, int32_t order, double t, NativeCurveResult* r)
{
    // The direction is used at its stored length, so t counts multiples of it and the first
    // derivative is the direction itself.
    WriteLine(data->origin, t, data->direction, order, r);
}

void crv_eval_arc(NativeArcData* data, int32_t order, double t, NativeCurveResult* r)
{
    // The parameter is the angle in radians. The scalars s0, s1 and s2 play no part in evaluation.
    WriteEllipse(data->centre, data->x, data->y, order, t, r);
}

void crv_eval_conic(NativeConicData* d, int32_t order, double t, NativeCurveResult* r)
{
    switch (d->kind) {
    case 2:
        WriteEllipse(d->centre, d->x, d->y, order, t, r);
        break;
    case 3:
        // The parabola is centre + t Y + t^2 X, so its second derivative is the constant 2 X and
        // the third is zero. The 0.0 factor in Mix only fills the unused second term.
        for (int32_t k = 0; k < 3; ++k)
            r->p[k] = d->centre[k] + t * d->y[k] + t * t * d->x[k];
        if (order >= 1)
            Mix(r->d1, 2.0 * t, d->x, 1.0, d->y);
        if (order >= 2)
            Mix(r->d2, 2.0, d->x, 0.0, d->x);
        if (order >= 3)
            Zero(r->d3);
        break;
    case 4: {
        // The hyperbola is centre + t Y + c2 root X, and only root contributes beyond the first
        // derivative. The derivatives divide by root, so t * t + c3 must be positive. With t = 3
        // and c3 = 16, root is 5, its first derivative 0.6 and its second 0.2 - 9/125 = 0.128.
        const double root = std::sqrt(t * t + d->c3);
        const double r3 = root * root * root;
        for (int32_t k = 0; k < 3; ++k)
            r->p[k] = d->centre[k] + t * d->y[k] + d->c2 * root * d->x[k];
        if (order >= 1)
            Mix(r->d1, d->c2 * t / root, d->x, 1.0, d->y);
        if (order >= 2)
            Mix(r->d2, d->c2 * (1.0 / root - t * t / r3), d->x, 0.0, d->x);
        if (order >= 3)
            Mix(r->d3, 3.0 * d->c2 * (t * t * t / (r3 * root * root) - t / r3), d->x, 0.0, d->x);
        break;
    }
    default:
        break;  // no evaluation of other kinds
    }
}

// Builds the cubic of one span and its derivative sets up to the given level in the span's fixed
// block of 30 doubles, split 12, 9, 6 and 3. A later call with a higher level overwrites the same
// block.
NativeHermiteSpan* crv_hermite_span_coef(NativeHermiteData* d, int32_t span, int32_t level)
{
    NativeHermiteSpan* s = &d->descriptors[span];
    double* block = d->coefficients + 30 * span;
    s->degree = 3;
    s->level = level;
    s->value = block;
    s->d1 = block + 12;
    s->d2 = block + 21;
    s->d3 = block + 27;
    const NativeHermitePiece& p0 = d->pieces[span];
    const NativeHermitePiece& p1 = d->pieces[span + 1];
    // The cubic runs in s = t - p0.param, not in a 0 to 1 parameter, so the powers of h carry the
    // span width. Parameters 0 and 2, points 0 and 4 and zero tangents give a3 = -1 and a2 = 3; at
    // s = 2 that is -8 + 12 = 4.
    const double h = 1.0 / (p1.param - p0.param);
    for (int32_t c = 0; c < 3; ++c) {
        const double e = p0.point[c] - p1.point[c];
        const double a3 = h * h * (p0.tangent[c] + p1.tangent[c]) + 2.0 * h * h * h * e;
        const double a2 = -h * (2.0 * p0.tangent[c] + p1.tangent[c]) - 3.0 * h * h * e;
        s->value[c] = a3;
        s->value[3 + c] = a2;
        s->value[6 + c] = p0.tangent[c];
        s->value[9 + c] = p0.point[c];
        if (level >= 1) {
            s->d1[c] = 3.0 * a3;
            s->d1[3 + c] = 2.0 * a2;
            s->d1[6 + c] = p0.tangent[c];
        }
        if (level >= 2) {
            s->d2[c] = 6.0 * a3;
            s->d2[3 + c] = 2.0 * a2;
        }
        if (level >= 3)
            s->d3[c] = 6.0 * a3;
    }
    // The table entry marks the span as built; its level tells the evaluator whether the sets
    // reach far enough.
    d->spans[span] = s;
    return s;
}

void crv_eval_hermite(NativeHermiteData* d, int32_t order, double t, NativeCurveResult* r)
{
    const int32_t n = d->count;
    const NativeHermitePiece* pieces = d->pieces;
    // One piece has no span: the curve is that piece's tangent line.
    if (n < 2) {
        WriteLine(pieces[0].point, t - pieces[0].param, pieces[0].tangent, order, r);
        return;
    }
    const double t0 = pieces[0].param;
    if (d->periodic) {
        // Truncation leaves t less than one period from t0 on either side, and the step below
        // lifts the lower side. With t0 = 0 and a period of 10, t = -13 becomes -3 and then 7.
        t -= std::trunc((t - t0) / d->paramSpan) * d->paramSpan;
        if (t < t0)
            t += d->paramSpan;
    }
    // Beyond either end the curve goes on along the end piece's tangent, so point and first
    // derivative stay continuous and higher derivatives are zero.
    if (t < t0 || t > pieces[n - 1].param) {
        const NativeHermitePiece& end = t < t0 ? pieces[0] : pieces[n - 1];
        WriteLine(end.point, t - end.param, end.tangent, order, r);
        return;
    }
    // The search starts from the span of the previous call, so neighbouring parameters take few
    // steps. An index out of range restarts at 0.
    int32_t i = d->lastSpan;
    if (i < 0 || i > n - 2)
        i = 0;
    // Both walks compare strictly, so a t equal to an inner piece parameter may keep the span on
    // either side. Point and tangent agree there, but second and third derivatives can depend on
    // the previous call.
    while (t < pieces[i].param && i > 0)
        --i;
    while (t > pieces[i + 1].param && i < n - 2)
        ++i;
    // Evaluation writes this index and the span cache into the data, so simultaneous calls on one
    // record need a lock outside.
    d->lastSpan = i;
    NativeHermiteSpan* span = d->spans[i];
    if (!span || span->level < order)
        span = crv_hermite_span_coef(d, i, order);
    const double s = t - pieces[i].param;
    for (int32_t c = 0; c < 3; ++c) {
        const double* a = span->value;
        r->p[c] = ((a[c] * s + a[3 + c]) * s + a[6 + c]) * s + a[9 + c];
        if (order >= 1)
            r->d1[c] = (span->d1[c] * s + span->d1[3 + c]) * s + span->d1[6 + c];
        if (order >= 2)
            r->d2[c] = span->d2[c] * s + span->d2[3 + c];
        if (order >= 3)
            r->d3[c] = span->d3[c];
    }
}

// Builds the value and derivative sets of one knot span, in homogeneous coordinates and for a
// parameter running 0 to 1 across the span. It starts again from the poles at each call, because a
// stored set is already scaled or in power form and cannot be differenced.
NativeBsplineSpan* crv_bspline_span_coef(NativeBsplineData* d, int32_t span, int32_t level)
{
    const NativeBsplineBasis* b = d->basis;
    const int32_t k = b->k, p = k - 1;
    NativeBsplineSpan* s = &d->descriptors[span];
    double* at = d->coefficients + int64_t{4} * d->wordsPerSpan * span;
    // The sets lie one after another; for order 4 they start at points 0, 4, 7 and 9 of 10.
    for (int32_t l = 0; l < 4; ++l) {
        s->sets[l] = at;
        at += 4 * SetPoints(k, l);
    }
    // Only the poles span - p to span shape this span, so span must be at least p. For order 4 and
    // span 5 these are poles 2 to 5.
    bspline_span_coeffs(p, b->knots + (span - p), b->poles + int64_t{4} * (span - p), 1, s->sets[0]);
    for (int32_t l = 1; l <= level; ++l) {
        double* set = s->sets[l];
        if (l > p) {
            std::memset(set, 0, 4 * sizeof(double));
            continue;
        }
        const double* prev = s->sets[l - 1];
        // Differences of neighbouring Bezier points times the degree of the previous set give the
        // points of its derivative.
        const double factor = p - l + 1;
        for (int32_t i = 0; i <= p - l; ++i)
            for (int32_t c = 0; c < 4; ++c)
                set[4 * i + c] = factor * (prev[4 * (i + 1) + c] - prev[4 * i + c]);
    }
    // Scaling waits until all differences are taken, as they hold only for plain Bezier points.
    // The points 1, 2, 3 of degree 2 become 1, 4, 3.
    for (int32_t l = 0; l <= level && l <= p; ++l) {
        const int32_t q = p - l;
        double* set = s->sets[l];
        for (int32_t i = 0; i <= q; ++i)
            for (int32_t c = 0; c < 4; ++c)
                set[4 * i + c] *= kBinomials.rows[q][i];
        if (q >= 1 && q <= 4)
            ToPowerForm(set, q);
    }
    s->level = level;
    s->order = k;
    d->spans[span] = s;
    return s;
}

void crv_eval_bspline(NativeBsplineData* d, int32_t order, double t, NativeCurveResult* r)
{
    NativeBsplineBasis* b = d->basis;
    const int32_t n = b->n, k = b->k, p = k - 1;
    const double* u = b->knots;
    if (b->periodic) {
        // The period is 1: 3.25 becomes 0.25 and -0.25 becomes 0.75. Values within 1e-10 of a
        // whole number from above are set to 0, so t = 1 gives the start of the curve.
        t -= std::trunc(t);
        if (std::fabs(t) < 1e-10 || std::fabs(1.0 - t) < 1e-10)
            t = 0.0;
        else if (t < 0.0)
            t += 1.0;
    }
    int32_t s;
    // A t before the first span or after the last uses the polynomial of that end span, continued
    // beyond its knots.
    if (t <= u[k - 1]) {
        s = k - 1;
    } else if (t > u[n - 1]) {
        s = n - 1;
    } else {
        // Otherwise the walk finds u[s] < t <= u[s + 1], so a knot belongs to the span ending
        // there and spans of zero width are passed over. With knots 0 0 0 1 1 2 2 2 and order 3, t
        // = 1 uses span 2.
        s = b->lastSpan;
        if (s < k - 1 || s > n - 1)
            s = k - 1;
        while (t <= u[s])
            --s;
        while (t > u[s + 1])
            ++s;
    }
    b->lastSpan = s;
    NativeBsplineSpan* span = d->spans[s];
    if (!span || span->level < order)
        span = crv_bspline_span_coef(d, s, order);

    const double g = 1.0 / (u[s + 1] - u[s]);
    const double x = (t - u[s]) * g;
    // Zeros stand in for derivatives above the degree or the requested order, since the weights of
    // all four levels are read below.
    double level[4][4] = {};
    // The sets are derivatives by x, so level l needs the factor g^l: a span of width 0.5
    // multiplies the third derivative by 8.
    double scale = 1.0;
    for (int32_t l = 0; l <= order; ++l) {
        if (l <= p) {
            EvalSet(span->sets[l], p - l, x, level[l]);
            for (int32_t c = 0; c < 4; ++c)
                level[l][c] *= scale;
        }
        scale *= g;
    }
    double* out[4] = {r->p, r->d1, r->d2, r->d3};
    // With all weights exactly 1.0 the division changes nothing, so the coordinates are copied
    // directly.
    if (b->nonRational) {
        for (int32_t l = 0; l <= order; ++l)
            Set(out[l], level[l]);
        return;
    }
    // The quotient rule, solved one order at a time: each derivative of P uses the lower ones just
    // found. The poles already contain their weight, and w0 must not be zero.
    const double w0 = level[0][3], w1 = level[1][3], w2 = level[2][3], w3 = level[3][3];
    for (int32_t c = 0; c < 3; ++c) {
        const double P = level[0][c] / w0;
        r->p[c] = P;
        if (order < 1)
            continue;
        const double P1 = (level[1][c] - P * w1) / w0;
        r->d1[c] = P1;
        if (order < 2)
            continue;
        const double P2 = (level[2][c] - P * w2 - 2.0 * w1 * P1) / w0;
        r->d2[c] = P2;
        if (order < 3)
            continue;
        r->d3[c] = (level[3][c] - P * w3 - 3.0 * (w2 * P1 + w1 * P2)) / w0;
    }
}

// Picks the evaluator by type. The casts are unchecked, so data must be the structure that
// c_crv_make builds for that type, and order must lie in 0 to 3.
void evcrve(NativeCurveRecord* record, int32_t order, double t, NativeCurveResult* result)
{
    switch (record->type) {
    case 2: crv_eval_point(static_cast<NativePointData*>(record->data), order, t, result); break;
    case 3: crv_eval_line(static_cast<NativeLineData*>(record->data), order, t, result); break;
    case 5: crv_eval_arc(static_cast<NativeArcData*>(record->data), order, t, result); break;
    case 6: crv_eval_conic(static_cast<NativeConicData*>(record->data), order, t, result); break;
    case 8: crv_eval_hermite(static_cast<NativeHermiteData*>(record->data), order, t, result); break;
    case 9: crv_eval_bspline(static_cast<NativeBsplineData*>(record->data), order, t, result); break;
    // The result is left untouched and the caller gets no status; only the printed line tells of
    // it.
    default:
        std::printf("evcrve: Unknown curve type %d\n", record->type);
        break;
    }
}

} // extern "C"
