#pragma once
// Native curve and surface definitions for the tests, word by word.

#include <array>
#include <cstdint>
#include <vector>

namespace ugtest {

using Words = std::vector<double>;
using V3 = std::array<double, 3>;

inline Words CurveHeader(int32_t type, double start = 0.0, double length = 1.0)
{
    return {0.0, double(type), 0.0, start, length, 7.0};
}

// Sets word 2 to the count of words.
inline Words Sized(Words w)
{
    w[2] = double(w.size());
    return w;
}

inline void Append(Words& w, std::initializer_list<double> values)
{
    w.insert(w.end(), values);
}

inline void Append(Words& w, const V3& v)
{
    w.insert(w.end(), v.begin(), v.end());
}

inline Words PointCurve(V3 p)
{
    Words w = CurveHeader(2);
    Append(w, p);
    return Sized(w);
}

inline Words LineCurve(V3 origin, V3 direction)
{
    Words w = CurveHeader(3);
    Append(w, origin);
    Append(w, direction);
    return Sized(w);
}

struct Piece {
    double t;
    V3 point, tangent;
};

inline Words HermiteCurve(const std::vector<Piece>& pieces, bool periodic = false)
{
    Words w = CurveHeader(8);
    Append(w, {double(pieces.size()), periodic ? 1.0 : 0.0});
    for (const Piece& p : pieces) {
        w.push_back(p.t);
        Append(w, p.point);
        Append(w, p.tangent);
    }
    return Sized(w);
}

// Poles as x, y, z, weight (not yet multiplied by the weight).
inline Words BsplineCurve(int32_t order, const Words& knots, const std::vector<std::array<double, 4>>& poles,
                          bool periodic = false)
{
    Words w = CurveHeader(9);
    Append(w, {double(poles.size()), double(order), periodic ? 1.0 : 0.0});
    w.insert(w.end(), knots.begin(), knots.end());
    for (const auto& p : poles)
        Append(w, {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]});
    return Sized(w);
}

// A surface header of version v; formFlag and reversed are written from
// version 2 on.
inline Words SurfaceHeader(int32_t v, int32_t type, int32_t formFlag = 1, int32_t reversed = 0)
{
    Words w = {double(v), double(type), 0.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.5, 7.5};
    if (v >= 2)
        Append(w, {double(formFlag), double(reversed)});
    return w;
}

inline void AppendAll(Words& w, const Words& more)
{
    w.insert(w.end(), more.begin(), more.end());
}

} // namespace ugtest

namespace ugtest {

inline Words ArcCurve(double s0, double s1, V3 centre, V3 x, V3 y, double start = 0.0,
                      double length = 1.0)
{
    Words w = CurveHeader(5, start, length);
    Append(w, {s0, s1, 0.0});
    Append(w, centre);
    Append(w, x);
    Append(w, y);
    return Sized(w);
}

} // namespace ugtest
