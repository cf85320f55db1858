#pragma once
// Small 3-vector helpers shared by the native surface evaluators.

#include <cmath>
#include <cstdint>

#include "sgm/ugeval/native_records.h"

namespace ugsurf {

struct V {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline V Load(const double* a) { return {a[0], a[1], a[2]}; }
inline void Store(double* to, const V& a)
{
    to[0] = a.x;
    to[1] = a.y;
    to[2] = a.z;
}
inline V operator+(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator-(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator-(const V& a) { return {-a.x, -a.y, -a.z}; }
inline V operator*(double s, const V& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V Cross(const V& a, const V& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const V& a) { return std::sqrt(Dot(a, a)); }

// Order of a generating curve that runs along u or along v, from the request.
inline int32_t OrderAlongU(int32_t request)
{
    if (request & 64) return 3;
    if (request & (8 | 128)) return 2;
    if (request & 1301) return 1;
    return 0;
}
inline int32_t OrderAlongV(int32_t request)
{
    if (request & 512) return 3;
    if (request & (32 | 256)) return 2;
    if (request & 1174) return 1;
    return 0;
}

inline bool Has(int32_t request, int32_t bits) { return (request & bits) != 0; }

// The unit normal of a point nudged from (u, v) toward (mu, mv), 1e-8 of the
// way per try, at the first try where |Pu x Pv| reaches 1e-10; zero after
// tries failures. The surface's own evaluator gives Pu and Pv there.
template <typename Data>
V NudgedNormal(Data* data, void (*evaluate)(Data*, int32_t, const double*, NativeSurfaceResult*),
               const double uv[2], double mu, double mv, int32_t tries)
{
    double at[2] = {uv[0], uv[1]};
    for (int32_t k = 0; k < tries; ++k) {
        at[0] = 0.99999999 * at[0] + 1e-8 * mu;
        at[1] = 0.99999999 * at[1] + 1e-8 * mv;
        NativeSurfaceResult scratch;
        evaluate(data, 3, at, &scratch);
        const V n = Cross(Load(scratch.pu), Load(scratch.pv));
        const double len = Length(n);
        if (len >= 1e-10)
            return (1.0 / len) * n;
    }
    return {};
}

// Rotation of vectors about a unit axis by an angle, and its angle derivatives.
struct Rotation {
    V axis;
    double c = 1.0, s = 0.0;
    V Axial(const V& w) const { return Dot(axis, w) * axis; }
    V Radial(const V& w) const { return w - Axial(w); }
    V Turn(const V& w) const { return Cross(axis, w); }
    // k-th derivative in the angle of the rotated w; k = 0 is the rotation.
    V D(int32_t k, const V& w) const
    {
        const V r = Radial(w), t = Turn(w);
        switch (k & 3) {
        case 0: return (k == 0 ? Axial(w) : V{}) + c * r + s * t;
        case 1: return -s * r + c * t;
        case 2: return -c * r - s * t;
        default: return s * r - c * t;
        }
    }
};


// Writes the point, the requested derivatives and the normals of a surface
// swept by rotating a generator about an axis through axisPoint. w holds the
// generator minus axisPoint and its derivatives in the generator parameter;
// alongU says that u runs along the generator; pastMiddle turns the
// degenerate normal of a pole round.
void WriteRevolved(const Rotation& R, const V& axisPoint, const V w[4], bool alongU,
                   bool pastMiddle, int32_t request, NativeSurfaceResult* res);

} // namespace ugsurf
