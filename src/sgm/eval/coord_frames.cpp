/*
 * Converts coordinates, vectors and frame matrices by way of small templates that the C entry
 * points call with dereferenced arguments. Points going to global are first made rectangular, then
 * rotated, then shifted; going to local runs the same steps backwards. Matrix products accumulate
 * in double even for float data, and the result is narrowed on storing. No state is kept between
 * calls, but two routines transpose a caller's matrix in place, so what that array holds
 * afterwards depends on how often it was passed.
 */
#include "sgm/eval/coord_frames.h"

#include <cmath>
#include <type_traits>

namespace {

// Only these two codes trigger a conversion; every other type value, not just 1, is treated as
// rectangular and passes through unchanged.
constexpr int32_t kCylindrical = 2;
constexpr int32_t kSpherical = 3;
// Below this a point lies on an axis and its angle is taken as 0.
constexpr float kOnAxis = 1e-6f;

// The factor is chosen by type so that float angles are multiplied in float and double angles keep
// the full double constant.
template <class T>
constexpr T degreeFactor()
{
    if constexpr (std::is_same_v<T, float>)
        return 0.017453292f;
    else
        return 0.017453292519943295;
}
constexpr float kRadToDeg = 180.0f / 3.1415927f;

// Cylindrical (2, 90, 5) becomes (0, 2, 5) up to rounding, z staying untouched. A count of zero or
// less does nothing.
template <class T>
void toRect(T* p, int32_t type, int32_t n)
{
    if (type != kCylindrical && type != kSpherical)
        return;
    for (int32_t i = 0; i < n; ++i, p += 3) {
        const T theta = p[1] * degreeFactor<T>();
        if (type == kCylindrical) {
            const T r = p[0];
            p[0] = r * std::cos(theta);
            p[1] = r * std::sin(theta);
        } else {
            // The inputs are read into locals first, because p[0] and p[1] are overwritten while
            // rho and the angles are still needed.
            const T rho = p[0];
            const T phi = p[2] * degreeFactor<T>();
            const T st = std::sin(theta);
            p[0] = rho * st * std::cos(phi);
            p[1] = rho * st * std::sin(phi);
            p[2] = rho * std::cos(theta);
        }
    }
}

// angleScale is 1 for radians or kRadToDeg for degrees, and multiplies angles only. With degrees,
// cylindrical (0, 2, 0) gives (2, 90, 0) and spherical (0, 0, -5) gives (5, 180, 0).
void fromRect(float* p, int32_t type, int32_t n, float angleScale)
{
    if (type != kCylindrical && type != kSpherical)
        return;
    for (int32_t i = 0; i < n; ++i, p += 3) {
        const float x = p[0], y = p[1], z = p[2];
        const float planar = std::sqrt(x * x + y * y);
        if (type == kCylindrical) {
            p[0] = planar;
            p[1] = planar < kOnAxis ? 0.0f : std::atan2(y, x) * angleScale;
        } else {
            const float rho = std::sqrt(x * x + y * y + z * z);
            p[0] = rho;
            // Each angle has its own test: theta is lost only near the origin, phi anywhere near
            // the z axis. A point on the axis away from the origin therefore keeps its theta of 0
            // or 180 and gets phi 0. The limit is an absolute length, not relative to the size of
            // the model.
            p[1] = rho < kOnAxis ? 0.0f : std::atan2(planar, z) * angleScale;
            p[2] = planar < kOnAxis ? 0.0f : std::atan2(y, x) * angleScale;
        }
    }
}

// v := M v for a column-stored 3 x 3 matrix, summed in double.
template <class T>
void rotate(const T* m, T* v)
{
    // All three rows are summed before v is written, since each row reads all of the old v.
    double r[3];
    for (int32_t row = 0; row < 3; ++row)
        r[row] = double(m[row]) * v[0] + double(m[3 + row]) * v[1] + double(m[6 + row]) * v[2];
    for (int32_t row = 0; row < 3; ++row)
        v[row] = static_cast<T>(r[row]);
}

template <class T>
void localToGlobal(T* p, const T* origin, const T* m, int32_t type, int32_t n)
{
    toRect(p, type, n);
    for (int32_t i = 0; i < n; ++i, p += 3) {
        rotate(m, p);
        // A null origin marks directions, which turn with the frame but do not shift.
        if (origin != nullptr)
            for (int32_t k = 0; k < 3; ++k)
                p[k] += origin[k];
    }
}

// m must already map global directions to frame axes. With origin (1, 0, 0), the identity matrix
// and degrees, the point (1, 2, 0) moves to (0, 2, 0) and then becomes cylindrical (2, 90, 0).
void globalToLocal(float* p, const float* origin, const float* m, int32_t type, int32_t n, float angleScale)
{
    // q walks the array so that p still points to the first triple for fromRect.
    float* q = p;
    for (int32_t i = 0; i < n; ++i, q += 3) {
        for (int32_t k = 0; k < 3; ++k)
            q[k] -= origin[k];
        rotate(m, q);
    }
    fromRect(p, type, n, angleScale);
}

void transpose3(float* m)
{
    // c starts above the diagonal so that each pair is swapped once; a full loop would swap it
    // back.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = r + 1; c < 3; ++c) {
            const float t = m[3 * c + r];
            m[3 * c + r] = m[3 * r + c];
            m[3 * r + c] = t;
        }
}

// The local unit directions at a position as the columns of B; the identity
// for a rectangular frame.
void localBasis(const float* position, int32_t type, float* b)
{
    for (int32_t k = 0; k < 9; ++k)
        b[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    const float theta = position[1] * degreeFactor<float>();
    const float ct = std::cos(theta), st = std::sin(theta);
    if (type == kCylindrical) {
        const float cols[9] = {ct, st, 0.0f, -st, ct, 0.0f, 0.0f, 0.0f, 1.0f};
        for (int32_t k = 0; k < 9; ++k)
            b[k] = cols[k];
    } else if (type == kSpherical) {
        const float phi = position[2] * degreeFactor<float>();
        const float cp = std::cos(phi), sp = std::sin(phi);
        const float cols[9] = {st * cp, st * sp, ct, ct * cp, ct * sp, -st, -sp, cp, 0.0f};
        for (int32_t k = 0; k < 9; ++k)
            b[k] = cols[k];
    }
}

// The vectors change in place and the positions are only read, with their angles in degrees. B is
// orthonormal, so its transpose serves as the inverse. At cylindrical theta 90, local (1, 0, 0)
// becomes rectangular (0, 1, 0), and the other direction restores it.
void basisVectors(const float* positions, int32_t type, int32_t n, float* vectors, bool toRectangular)
{
    if (type != kCylindrical && type != kSpherical)
        return;
    for (int32_t i = 0; i < n; ++i) {
        float b[9];
        localBasis(positions + 3 * i, type, b);
        if (!toRectangular)
            transpose3(b);
        rotate(b, vectors + 3 * i);
    }
}

// The translation fills elements 12 to 14, the last column. out is cleared before the inputs are
// read, so it must not overlap them.
template <class T>
void localToGlobalMatrix(const T* origin, const T* m, T* out)
{
    for (int32_t k = 0; k < 16; ++k)
        out[k] = 0;
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r)
            out[4 * c + r] = m[3 * c + r];
    for (int32_t r = 0; r < 3; ++r)
        out[12 + r] = origin[r];
    out[15] = 1;
}

// [R' -R' t; 0 1] from a rotation (element (r, c) at rot[stride c + r]) and
// a translation.
template <class T>
void rigidInverse(const T* rot, int32_t stride, const T* t, T* out)
{
    // Building in a local array lets out be the same array as the input.
    T result[16] = {};
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r)
            result[4 * c + r] = rot[stride * r + c];
    // Row r of R' is column r of R, hence the dot product with t. For a quarter turn about z and t
    // = (1, 0, 0) this gives (0, 1, 0), which the original transform sends back to the origin. It
    // holds only for an orthonormal R: scale or shear would not be inverted.
    for (int32_t r = 0; r < 3; ++r) {
        double s = 0.0;
        for (int32_t k = 0; k < 3; ++k)
            s += double(rot[stride * r + k]) * t[k];
        result[12 + r] = static_cast<T>(-s);
    }
    result[15] = 1;
    for (int32_t k = 0; k < 16; ++k)
        out[k] = result[k];
}

template <class T>
void frameToFrame(const T* origin1, const T* m1, const T* origin2, T* m2, T* out)
{
    // The transposition is done in the caller's array, so a second call with the same m2 starts
    // from the transposed matrix and gives a different result.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = r + 1; c < 3; ++c) {
            const T t = m2[3 * c + r];
            m2[3 * c + r] = m2[3 * r + c];
            m2[3 * r + c] = t;
        }
    for (int32_t k = 0; k < 16; ++k)
        out[k] = 0;
    T a[9];
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 3; ++r) {
            double s = 0.0;
            for (int32_t k = 0; k < 3; ++k)
                s += double(m1[3 * k + r]) * m2[3 * c + k];
            a[3 * c + r] = static_cast<T>(s);
            out[4 * c + r] = a[3 * c + r];
        }
    for (int32_t c = 0; c < 3; ++c) {
        double s = origin2[c];
        for (int32_t k = 0; k < 3; ++k)
            s -= double(a[3 * k + c]) * origin1[k];
        // The translation goes to elements 3, 7 and 11, while 12 to 14 stay zero, unlike the
        // layout of localToGlobalMatrix. The two results cannot be chained without rearranging
        // one.
        out[4 * c + 3] = static_cast<T>(s);
    }
    out[15] = 1;
}

// Both inputs are stored by columns of length k, so q(i, j) is column i of a dotted with column j
// of b. With k = 3, m = 2, n = 1, q[1] is a[3..5] times b[0..2]. A k of zero gives zeros. q is
// written while a and b are still being read, so it must not overlap them.
template <class T>
void transposeTimes(const T* a, const T* b, T* q, int32_t k, int32_t m, int32_t n)
{
    if (m < 1)
        return;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < m; ++i) {
            double s = 0.0;
            for (int32_t l = 0; l < k; ++l)
                s += double(a[i * k + l]) * b[j * k + l];
            q[j * m + i] = static_cast<T>(s);
        }
}

} // namespace

extern "C" {

void COORD_TO_RECT(float* points, const int32_t* type, const int32_t* n)
{
    toRect(points, *type, *n);
}

void COORD_TO_RECT_D(double* points, const int32_t* type, const int32_t* n)
{
    toRect(points, *type, *n);
}

void COORD_FROM_RECT_RAD(float* points, const int32_t* type, const int32_t* n)
{
    fromRect(points, *type, *n, 1.0f);
}

void COORD_FROM_RECT_DEG(float* points, const int32_t* type, const int32_t* n)
{
    fromRect(points, *type, *n, kRadToDeg);
}

void COORD_LOCAL_TO_GLOBAL_ROT(float* vectors, const float* matrix, const int32_t* type, const int32_t* n)
{
    // The template argument is spelled out because T cannot be deduced from nullptr. Each triple
    // is read as a direction in the frame's own coordinates, such as length and angles, not as
    // components along local unit directions.
    localToGlobal<float>(vectors, nullptr, matrix, *type, *n);
}

void COORD_LOCAL_TO_GLOBAL_ROT_D(double* vectors, const double* matrix, const int32_t* type, const int32_t* n)
{
    localToGlobal<double>(vectors, nullptr, matrix, *type, *n);
}

void COORD_LOCAL_TO_GLOBAL_PTS(float* points, const float* origin, const float* matrix, const int32_t* type,
                               const int32_t* n)
{
    localToGlobal(points, origin, matrix, *type, *n);
}

void COORD_LOCAL_TO_GLOBAL_PTS_D(double* points, const double* origin, const double* matrix, const int32_t* type,
                                 const int32_t* n)
{
    localToGlobal(points, origin, matrix, *type, *n);
}

void COORD_GLOBAL_TO_LOCAL_PTS_RAD(float* points, const float* origin, const float* matrix, const int32_t* type,
                                   const int32_t* n)
{
    globalToLocal(points, origin, matrix, *type, *n, 1.0f);
}

void COORD_GLOBAL_TO_LOCAL_PTS_DEG(float* points, const float* origin, const float* matrix, const int32_t* type,
                                   const int32_t* n)
{
    globalToLocal(points, origin, matrix, *type, *n, kRadToDeg);
}

void COORD_GLOBAL_TO_LOCAL_PTS_TDEG(float* points, const float* origin, float* matrix, const int32_t* type,
                                    const int32_t* n)
{
    // The points routine needs the transposed matrix, so this comes first. Angles come back in
    // radians and are scaled below: the second value for both curved types, the third only for
    // spherical, since in a cylindrical triple it is a length.
    transpose3(matrix);
    globalToLocal(points, origin, matrix, *type, *n, 1.0f);
    if (*type != kCylindrical && *type != kSpherical)
        return;
    for (int32_t i = 0; i < *n; ++i) {
        points[3 * i + 1] *= kRadToDeg;
        if (*type == kSpherical)
            points[3 * i + 2] *= kRadToDeg;
    }
}

void COORD_LOCAL_BASIS_TO_RECT_VECS(const float* positions, const int32_t* type, const int32_t* n, float* vectors)
{
    basisVectors(positions, *type, *n, vectors, true);
}

void COORD_LBC_VECTOR_ROTATE(const float* positions, const int32_t* type, const int32_t* n, float* vectors)
{
    basisVectors(positions, *type, *n, vectors, false);
}

void COORD_LOCAL_TO_GLOBAL_MATRIX(const float* origin, const float* matrix, float* out)
{
    localToGlobalMatrix(origin, matrix, out);
}

void COORD_LOCAL_TO_GLOBAL_MATRIX_D(const double* origin, const double* matrix, double* out)
{
    localToGlobalMatrix(origin, matrix, out);
}

void COORD_GLOBAL_TO_LOCAL_MATRIX(const float* origin, const float* matrix, float* out)
{
    // This takes the orientation matrix itself, as rigidInverse does the transposing, whereas the
    // global-to-local point routines above without TDEG expect it already transposed.
    rigidInverse(matrix, 3, origin, out);
}

void COORD_GLOBAL_TO_LOCAL_MATRIX_D(const double* origin, const double* matrix, double* out)
{
    rigidInverse(matrix, 3, origin, out);
}

void COORD_MATRIX_INVERT_RIGID(const float* in, float* out)
{
    // Stride 4 steps over the bottom row, which is never read and is assumed to be 0 0 0 1; in +
    // 12 is the translation column.
    rigidInverse(in, 4, in + 12, out);
}

void COORD_FRAME_TO_FRAME_MATRIX(const float* origin1, const float* matrix1, const float* origin2, float* matrix2,
                                 float* out)
{
    frameToFrame(origin1, matrix1, origin2, matrix2, out);
}

void COORD_FRAME_TO_FRAME_MATRIX_D(const double* origin1, const double* matrix1, const double* origin2,
                                   double* matrix2, double* out)
{
    frameToFrame(origin1, matrix1, origin2, matrix2, out);
}

void MATH_VEC_ADD(const int32_t* n, const float* a, const float* b, float* c)
{
    for (int32_t i = 0; i < *n; ++i)
        c[i] = a[i] + b[i];
}

void MATH_VEC_ADD_D(const int32_t* n, const double* a, const double* b, double* c)
{
    for (int32_t i = 0; i < *n; ++i)
        c[i] = a[i] + b[i];
}

void MATH_MAT_MUL_F(const float* a, const float* b, float* q, const int32_t* k, const int32_t* m, const int32_t* n)
{
    transposeTimes(a, b, q, *k, *m, *n);
}

void MATH_MAT_MUL_D(const double* a, const double* b, double* q, const int32_t* k, const int32_t* m,
                    const int32_t* n)
{
    transposeTimes(a, b, q, *k, *m, *n);
}

} // extern "C"
