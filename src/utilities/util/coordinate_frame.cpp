/*
 * Builds orthonormal frames from three points and uses them to rotate tensors, to find the
 * rotation between two positions of the same points and to orient an eight-corner cell. The
 * helpers pass vectors and column-major matrices by value or const reference, so the entry points
 * compute in locals and copy to the caller last. Where a status is returned, a nonzero one
 * therefore leaves the caller's output unwritten.
 */
#include "utilities/util/coordinate_frame.h"

#include "utilities/util/matrix_math.h"
#include "utilities/util/vector_math.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Relative cleaning tolerance of the geometry kernels' vector normalisation.
constexpr float kZapTolerance = 1e-6f;

using Vec = std::array<float, 3>;
using Mat = std::array<float, 9>;

Vec minus(const float* a, const float* b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec cross(const Vec& a, const Vec& b)
{
    Vec c;
    MathVecCrossN(a.data(), b.data(), c.data(), 1);
    return c;
}

// Matrix whose rows are a, b and c.
Mat fromRows(const Vec& a, const Vec& b, const Vec& c)
{
    Mat m;
    // Rows are stored with stride 3, so a = (1, 2, 3) lands at elements 0, 3 and 6.
    for (int j = 0; j < 3; ++j) {
        m[0 + 3 * j] = a[j];
        m[1 + 3 * j] = b[j];
        m[2 + 3 * j] = c[j];
    }
    return m;
}

int32_t normaliseAll(Vec& a, Vec& b, Vec& c)
{
    for (Vec* v : {&a, &b, &c}) {
        if (int32_t st = mathcleannormalize(kZapTolerance, v->data()); st != 0)
            return st;
    }
    return 0;
}

// The matrix comes in by value, so the in-place transpose works on a copy.
Mat transposed(Mat m)
{
    MathMatTransposeSquare(m.data(), 3);
    return m;
}

Mat product(const Mat& a, const Mat& b)
{
    Mat r;
    MathMatMultiply(a.data(), b.data(), r.data(), 3, 3, 3);
    return r;
}

float lengthOf(const Vec& v)
{
    return MathVecLength(v.data());
}

} // namespace

extern "C" {

int32_t MATH_FRAME_3PT(const float* p, const float* q, const float* r, float* frame)
{
    Vec u = minus(q, p);
    const Vec t = minus(r, p);
    // w is normal to the plane of the points and v lies in it on the side of r. With p = (0, 0,
    // 0), q = (2, 0, 0) and r = (1, 3, 0), w is (0, 0, 6) and v is (0, 12, 0). If p and q
    // coincide, u is zero and normaliseAll returns its status.
    Vec w = cross(u, t);
    Vec v = cross(w, u);
    if (int32_t st = normaliseAll(u, v, w); st != 0)
        return st;
    const Mat f = fromRows(u, v, w);
    std::copy(f.begin(), f.end(), frame);
    return 0;
}

void MATH_ROTATE_TENSOR(const float* t, const float* f, float* result)
{
    Mat tm, fm;
    std::copy(t, t + 9, tm.begin());
    std::copy(f, f + 9, fm.begin());
    const Mat r = product(product(fm, tm), transposed(fm));
    std::copy(r.begin(), r.end(), result);
}

int32_t MATH_FRAME_CHANGE_MIDPOINT(const float* p, const float* q, const float* r, const float* dp,
                                   const float* dq, const float* dr, float* result)
{
    Mat f0, f1;
    if (int32_t st = MATH_FRAME_3PT(p, q, r, f0.data()); st != 0)
        return st;
    Vec mid[3];
    const float* from[3] = {p, q, r};
    const float* to[3] = {dp, dq, dr};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i)
            mid[k][i] = (from[k][i] + to[k][i]) / 2;
    }
    if (int32_t st = MATH_FRAME_3PT(mid[0].data(), mid[1].data(), mid[2].data(), f1.data()); st != 0)
        return st;
    // Element (i, j) is the dot product of axis i of F1 with axis j of F0, so points that do not
    // move give the identity up to rounding.
    const Mat change = product(f1, transposed(f0));
    std::copy(change.begin(), change.end(), result);
    return 0;
}

int32_t MATH_CELL_AXES(const float* corners, float* result)
{
    auto corner = [corners](int k) { return corners + 3 * (k - 1); };
    Mat f;
    if (int32_t st = MATH_FRAME_3PT(corner(1), corner(2), corner(3), f.data()); st != 0)
        return st;

    // Sum of four corners minus the sum of the four others.
    auto axis = [&](std::array<int, 4> plus, std::array<int, 4> minusCorners) {
        Vec a{0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            for (int k : plus)
                a[i] += corner(k)[i];
            for (int k : minusCorners)
                a[i] -= corner(k)[i];
        }
        return a;
    };
    std::array<Vec, 3> axes = {axis({2, 3, 6, 7}, {1, 4, 5, 8}), axis({3, 4, 7, 8}, {1, 2, 5, 6}),
                               axis({5, 6, 7, 8}, {1, 2, 3, 4})};

    // Longest, middle and shortest; equal lengths keep their order.
    std::array<int, 3> order = {0, 1, 2};
    // True when the axis at position a is strictly shorter than the one at b, which is when the
    // two must swap. Lengths 4, 8, 12 go through the orders 1 0 2 and 1 2 0 to 2 1 0.
    auto longer = [&](int a, int b) { return lengthOf(axes[order[a]]) < lengthOf(axes[order[b]]); };
    if (longer(0, 1))
        std::swap(order[0], order[1]);
    if (longer(1, 2))
        std::swap(order[1], order[2]);
    if (longer(0, 1))
        std::swap(order[0], order[1]);
    Vec& longest = axes[order[0]];
    Vec& middle = axes[order[1]];
    Vec& shortest = axes[order[2]];
    // Only the longest axis keeps its direction. The shortest is replaced first, because the
    // middle one is then rebuilt from it; the references write into axes, so each axis stays in
    // its original slot.
    shortest = cross(longest, middle);
    middle = cross(shortest, longest);
    if (int32_t st = normaliseAll(axes[0], axes[1], axes[2]); st != 0)
        return st;

    // With unit, mutually perpendicular rows this matrix carries each cell axis onto the frame
    // axis of the same number.
    const Mat r = product(transposed(f), fromRows(axes[0], axes[1], axes[2]));
    std::copy(r.begin(), r.end(), result);
    return 0;
}

} // extern "C"
