#pragma once
// Spline curves and NURBS surfaces of a caller's model, held in doubles, for
// the tests and benchmarks of the geometry import.
#include "feak7/model_item_classes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace fakegeo {

// A spline of the caller's model held in doubles, with the operations the
// import asks of it; an order-2 curve evaluates as its polygon.
class SplineItem : public CFMSplineCurve
{
public:
    SplineItem() = default;
    // A polyline through the given (x, y) points, clamped, parameter 0 to 1.
    explicit SplineItem(std::vector<std::array<double, 2>> xy, int order = 2)
    {
        k = order;
        for (auto& p : xy)
            points.push_back({p[0], p[1], 0.0});
        ClampedKnots();
    }
    void ClampedKnots()
    {
        const int n = static_cast<int>(points.size());
        knots.clear();
        for (int i = 0; i < k; ++i)
            knots.push_back(0.0f);
        for (int i = 1; i <= n - k; ++i)
            knots.push_back(float(i) / float(n - k + 1));
        for (int i = 0; i < k; ++i)
            knots.push_back(1.0f);
        weights.assign(n, 1.0f);
    }

    unsigned int GetNumPoints(int* count) override
    {
        *count = countOverride ? countOverride : static_cast<int>(points.size());
        return 0;
    }
    unsigned int GetSplinePoints(int i, double* xyz) override
    {
        std::copy(points[i].begin(), points[i].end(), xyz);
        return 0;
    }
    unsigned int GetOrder(int* order) override
    {
        *order = k;
        return 0;
    }
    unsigned int GetWeights(float* w) override
    {
        std::copy(weights.begin(), weights.end(), w);
        return 0;
    }
    unsigned int GetKnots(float* t) override
    {
        std::copy(knots.begin(), knots.end(), t);
        return 0;
    }
    unsigned int GetId(int* id) override
    {
        *id = 1;
        return 0;
    }
    unsigned int SetDbId(int l) override
    {
        label = l;
        return 0;
    }
    unsigned int GetDbId(int* l) override
    {
        *l = label;
        return 0;
    }
    unsigned int EvaluateUV(float t, double* xy) override
    {
        // Order 2 with clamped uniform knots: the polygon, evenly spaced.
        const int spans = static_cast<int>(points.size()) - 1;
        float s = std::clamp(t, 0.0f, 1.0f) * float(spans);
        int i = std::min(static_cast<int>(s), spans - 1);
        const double f = s - float(i);
        for (int c = 0; c < 2; ++c)
            xy[c] = points[i][c] * (1 - f) + points[i + 1][c] * f;
        return 0;
    }
    unsigned int GetEndPoints(double* start, double* end) override
    {
        std::copy(points.front().begin(), points.front().end(), start);
        std::copy(points.back().begin(), points.back().end(), end);
        return 0;
    }
    unsigned int Reverse() override
    {
        ++reversals;
        std::reverse(points.begin(), points.end());
        std::reverse(weights.begin(), weights.end());
        const float a = knots.front(), b = knots.back();
        std::reverse(knots.begin(), knots.end());
        for (float& t : knots)
            t = a + b - t;
        return 0;
    }

    std::vector<std::array<double, 3>> points;
    std::vector<float> weights, knots;
    int k = 2;
    int countOverride = 0;
    int label = 0;
    int reversals = 0;
};

// A NURBS surface of the caller's model: a net of the given order over the
// unit square at (x0, y0) on the sheet z = 0.1 x y, and its trimming curves.
// The sheet is bilinear, so patches side by side meet exactly along their
// common edge.
class SurfaceItem : public CFMNurbSurface
{
public:
    SurfaceItem(int n, int order, double x0 = 0.0, double y0 = 0.0)
        : nu(n), nv(n), ku(order), kv(order)
    {
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i)
            {
                const double x = x0 + double(i) / (nu - 1), y = y0 + double(j) / (nv - 1);
                net.push_back({x, y, 0.1 * x * y});
            }
    }
    unsigned int GetNumUPoints(int* c) override { return *c = nu, 0; }
    unsigned int GetNumVPoints(int* c) override { return *c = nv, 0; }
    unsigned int GetUOrder(int* o) override { return *o = ku, 0; }
    unsigned int GetVOrder(int* o) override { return *o = kv, 0; }
    unsigned int GetControlPoint(int i, double* xyz) override
    {
        std::copy(net[i].begin(), net[i].end(), xyz);
        return 0;
    }
    unsigned int GetWeights(float* w) override
    {
        std::fill(w, w + nu * nv, 1.0f);
        return 0;
    }
    static void Knots(int n, int k, float* t)
    {
        for (int i = 0; i < n + k; ++i)
            t[i] = i < k ? 0.0f : i >= n ? 1.0f : float(i - k + 1) / float(n - k + 1);
    }
    unsigned int GetUKnots(float* t) override { return Knots(nu, ku, t), 0; }
    unsigned int GetVKnots(float* t) override { return Knots(nv, kv, t), 0; }
    unsigned int GetNumTrimCurves(int* m) override
    {
        *m = static_cast<int>(trims.size());
        return 0;
    }
    unsigned int EnumTrimCurves(IFMSplineCurve** out) override
    {
        std::copy(trims.begin(), trims.end(), out);
        return 0;
    }
    unsigned int GetId(int* id) override { return *id = 7, 0; }
    unsigned int SetDbId(int l) override { return label = l, 0; }
    unsigned int GetDbId(int* l) override { return *l = label, 0; }

    int nu, nv, ku, kv;
    std::vector<std::array<double, 3>> net;
    std::vector<IFMSplineCurve*> trims;
    int label = 0;
};

inline std::vector<std::array<double, 2>> Segment(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y1}};
}

inline std::vector<SplineItem> Square(double lo, double hi)
{
    return {SplineItem(Segment(lo, lo, hi, lo)), SplineItem(Segment(hi, lo, hi, hi)),
            SplineItem(Segment(hi, hi, lo, hi)), SplineItem(Segment(lo, hi, lo, lo))};
}

} // namespace fakegeo
