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

namespace ugtest {

inline Words SurfaceOf(int32_t type, int32_t formFlag, int32_t reversed, std::initializer_list<Words> parts,
                std::initializer_list<double> words = {})
{
    Words w = SurfaceHeader(2, type, formFlag, reversed);
    Append(w, words);
    for (const Words& p : parts)
        AppendAll(w, p);
    return Sized(w);
}

inline Words Plane(double magnitude, V3 origin, V3 u, V3 v, V3 n, int32_t reversed = 0)
{
    Words w = SurfaceHeader(2, 22, 1, reversed);
    w.push_back(magnitude);
    Append(w, origin);
    Append(w, u);
    Append(w, v);
    Append(w, n);
    return Sized(w);
}

inline Words RevolvedArc(int32_t form, double s0, double s1, V3 centre, V3 x, V3 y, V3 point = {0, 0, 0},
                  V3 axis = {0, 0, 1})
{
    Words w = SurfaceHeader(2, 18, form);
    Append(w, {s0, s1, 0.0});
    Append(w, centre);
    Append(w, x);
    Append(w, y);
    Append(w, point);
    Append(w, axis);
    Append(w, {0.0, 0.0});
    return Sized(w);
}

} // namespace ugtest

namespace ugtest {

// A B-spline surface of a x b poles given row by row in v (x, y, z, weight,
// not yet multiplied by the weight), of orders c in u and d in v.
struct BsplineNet {
    int32_t a, b, c, d;
    Words uKnots, vKnots;
    std::vector<std::array<double, 4>> poles;
    bool periodicU = false, periodicV = false;
};

inline Words BsplineSurface(const BsplineNet& n, int32_t reversed = 0)
{
    Words w = SurfaceHeader(2, 43, 1, reversed);
    Append(w, {double(n.a), double(n.b), double(n.c), double(n.d), n.periodicU ? 1.0 : 0.0,
               n.periodicV ? 1.0 : 0.0, double(n.a + n.c), double(n.b + n.d)});
    AppendAll(w, n.uKnots);
    AppendAll(w, n.vKnots);
    for (const auto& p : n.poles)
        Append(w, {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]});
    return Sized(w);
}

// Order k clamped knots over [0, 1] with the given interior knots.
inline Words ClampedKnots(int32_t k, const Words& interior)
{
    Words w(k, 0.0);
    AppendAll(w, interior);
    w.insert(w.end(), k, 1.0);
    return w;
}

// A network of m u-curves (curve of column c at v = v_c) and n v-curves
// (curve of row r at u = u_r); items and points run row by row, m to a row.
struct CurveNetwork {
    std::vector<Words> uCurves, vCurves;
    Words rowValues, columnValues;
    std::vector<std::array<double, 7>> items;  // s, t, ds/du, dt/dv, twist
    std::vector<V3> points;
};

inline Words CurveNetworkSurface(const CurveNetwork& net)
{
    Words w = SurfaceHeader(2, 24);
    Append(w, {double(net.uCurves.size()), double(net.vCurves.size())});
    for (const Words& c : net.uCurves)
        AppendAll(w, c);
    for (const Words& c : net.vCurves)
        AppendAll(w, c);
    AppendAll(w, net.rowValues);
    AppendAll(w, net.columnValues);
    for (const auto& item : net.items)
        w.insert(w.end(), item.begin(), item.end());
    for (const V3& p : net.points)
        Append(w, p);
    return Sized(w);
}

} // namespace ugtest

#include <cmath>
#include <functional>

namespace ugtest {

// A network over rows {0, 0.5, 1.2} and columns {0, 0.4, 1} through the
// points of a smooth map X(u, v) = (u + 0.1 v, v - 0.2 u^2, 0.3 sin(u + 2 v)).
// The u-curves run at twice the surface parameter, the v-curves at it.
inline CurveNetwork WavyNetwork()
{
    auto X = [](double u, double v) -> V3 { return {u + 0.1 * v, v - 0.2 * u * u, 0.3 * std::sin(u + 2 * v)}; };
    auto Xu = [](double u, double v) -> V3 { return {1, -0.4 * u, 0.3 * std::cos(u + 2 * v)}; };
    auto Xv = [](double u, double v) -> V3 { return {0.1, 1, 0.6 * std::cos(u + 2 * v)}; };
    auto Xuv = [](double u, double v) -> V3 { return {0, 0, -1.2 * std::sin(u + 2 * v)}; };
    CurveNetwork net;
    net.rowValues = {0, 0.5, 1.2};
    net.columnValues = {0, 0.4, 1};
    for (double v : net.columnValues) {
        std::vector<Piece> pieces;
        for (double u : net.rowValues) {
            const V3 d = Xu(u, v);
            pieces.push_back({2 * u, X(u, v), {d[0] / 2, d[1] / 2, d[2] / 2}});
        }
        net.uCurves.push_back(HermiteCurve(pieces));
    }
    for (double u : net.rowValues) {
        std::vector<Piece> pieces;
        for (double v : net.columnValues)
            pieces.push_back({v, X(u, v), Xv(u, v)});
        net.vCurves.push_back(HermiteCurve(pieces));
    }
    for (double u : net.rowValues)
        for (double v : net.columnValues) {
            const V3 t = Xuv(u, v);
            net.items.push_back({2 * u, v, 2, 1, t[0], t[1], t[2]});
            net.points.push_back(X(u, v));
        }
    return net;
}

// A rational bicubic of 5 x 4 poles, knots uneven in u; order 3 in v.
inline BsplineNet WavyBspline()
{
    BsplineNet n{5, 4, 4, 3, ClampedKnots(4, {0.4}), ClampedKnots(3, {0.3}), {}};
    for (int32_t j = 0; j < n.b; ++j)
        for (int32_t i = 0; i < n.a; ++i)
            n.poles.push_back({i + 0.1 * j, 1.5 * j - 0.2 * i * i, std::sin(i + 2.0 * j),
                               1 + 0.3 * ((i + j) % 3)});
    return n;
}

} // namespace ugtest

namespace ugtest {

// The base surface moved by d along its unit normal.
inline Words OffsetSurface(double d, const Words& base)
{
    Words w = SurfaceHeader(2, 65);
    w.push_back(d);
    AppendAll(w, base);
    return Sized(w);
}

} // namespace ugtest
