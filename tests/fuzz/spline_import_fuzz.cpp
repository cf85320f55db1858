// The spline-curve and NURBS-surface import on what a hostile reader model
// hands it: counts, orders, knots, weights and points all come from the
// input. The reader answers every call within the counts it reported; the
// curve and surface builders are the library's own, the writers only take
// the blob.
#include "fuzz_support.h"

#include "feak7/import_log.h"
#include "feak7/model_item_classes.h"
#include "import/geometry_db_calls.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Hands out the fuzz input front to back as counts and reals. Past the end every byte reads as 0,
// so even an empty input builds complete objects, and the same input always builds the same ones.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte()
    {
        return at_ < size_ ? data_[at_++] : 0;
    }
    // A count in [low, low + span).
    int count(int low, int span)
    {
        // The remainder keeps the result in range: count(-2, 40) on byte 45 gives -2 + 5 = 3. The
        // span must be positive.
        return low + byte() % span;
    }
    float real()
    {
        // Mostly small steps, sometimes any bit pattern (NaN, infinity).
        const uint8_t b = byte();
        // Bytes 0 to 239 give steps of 1/16 from -2 to 12.9375; byte 32 gives 0. An exhausted
        // input therefore yields -2.
        if (b < 240)
            return static_cast<float>(b) / 16.0f - 2.0f;
        uint32_t bits = 0;
        // A byte of 240 or more only selects this path; the next four bytes, high byte first, form
        // the bit pattern.
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::vector<float> reals(int n)
    {
        std::vector<float> v(static_cast<size_t>(std::max(n, 0)));
        for (float& x : v)
            x = real();
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A curve whose counts are reported as drawn, negative ones included, while its arrays are sized
// from the counts clamped at 0. The import thus meets bad counts, but the reader itself never
// reads outside its own arrays.
class Curve : public CFMSplineCurve {
public:
    explicit Curve(Bytes& in)
    {
        // n lies in -2 to 37 and k in -2 to 9. The order of these reads fixes what each input byte
        // means; changing it makes a saved input build a different curve.
        n = in.count(-2, 40);
        k = in.count(-2, 12);
        const int held = std::max(n, 0);
        // Each count is clamped before adding, so n = -2 with k = 4 holds 4 knots, not 2.
        knots = in.reals(held + std::max(k, 0));
        weights = in.reals(held);
        points = in.reals(3 * held);
        ends = in.reals(6);
        along = in.reals(2);
    }
    unsigned int GetNumPoints(int* c) override { return *c = n, 0; }
    unsigned int GetOrder(int* c) override { return *c = k, 0; }
    unsigned int GetSplinePoints(int i, double* xyz) override
    {
        // An index outside the held points yields zeros rather than a read past the array.
        for (int c = 0; c < 3; ++c)
            xyz[c] = i >= 0 && i < std::max(n, 0) ? points[3 * static_cast<size_t>(i) + c] : 0.0;
        return 0;
    }
    // Copies max(n, 0) values, so the caller's array must have room for the count reported by
    // GetNumPoints.
    unsigned int GetWeights(float* w) override { return std::copy(weights.begin(), weights.end(), w), 0; }
    unsigned int GetKnots(float* t) override { return std::copy(knots.begin(), knots.end(), t), 0; }
    unsigned int GetId(int* id) override { return *id = 1, 0; }
    unsigned int SetDbId(int l) override { return label = l, 0; }
    unsigned int GetDbId(int* l) override { return *l = label, 0; }
    unsigned int EvaluateUV(float t, double* xy) override
    {
        xy[0] = along[0] * t;
        xy[1] = along[1] * t;
        return 0;
    }
    unsigned int GetEndPoints(double* start, double* end) override
    {
        // The ends come from six reals of their own and need not agree with the control points.
        std::copy(ends.begin(), ends.begin() + 3, start);
        std::copy(ends.begin() + 3, ends.end(), end);
        return 0;
    }
    unsigned int Reverse() override
    {
        // Only the two end points change places; points, knots, weights and the parameter line
        // stay as they were.
        std::swap_ranges(ends.begin(), ends.begin() + 3, ends.begin() + 3);
        return 0;
    }

    int n, k, label = 0;
    std::vector<float> knots, weights, points, ends, along;
};

class Surface : public CFMNurbSurface {
public:
    explicit Surface(Bytes& in)
    {
        nu = in.count(-1, 20);
        nv = in.count(-1, 20);
        ku = in.count(-1, 10);
        kv = in.count(-1, 10);
        // Clamping each factor first matters: -1 times -1 would otherwise claim a net of one
        // point. The largest net is 18 by 18, 324 points.
        const int net = std::max(nu, 0) * std::max(nv, 0);
        uKnots = in.reals(std::max(nu, 0) + std::max(ku, 0));
        vKnots = in.reals(std::max(nv, 0) + std::max(kv, 0));
        weights = in.reals(net);
        points = in.reals(3 * net);
        // Zero to four trim curves, each built from the input that follows the previous one.
        const int m = in.count(0, 5);
        for (int i = 0; i < m; ++i)
            trims.emplace_back(in);
    }
    unsigned int GetNumUPoints(int* c) override { return *c = nu, 0; }
    unsigned int GetNumVPoints(int* c) override { return *c = nv, 0; }
    unsigned int GetUOrder(int* c) override { return *c = ku, 0; }
    unsigned int GetVOrder(int* c) override { return *c = kv, 0; }
    unsigned int GetControlPoint(int i, double* xyz) override
    {
        const int net = std::max(nu, 0) * std::max(nv, 0);
        for (int c = 0; c < 3; ++c)
            xyz[c] = i >= 0 && i < net ? points[3 * static_cast<size_t>(i) + c] : 0.0;
        return 0;
    }
    unsigned int GetWeights(float* w) override { return std::copy(weights.begin(), weights.end(), w), 0; }
    unsigned int GetUKnots(float* t) override { return std::copy(uKnots.begin(), uKnots.end(), t), 0; }
    unsigned int GetVKnots(float* t) override { return std::copy(vKnots.begin(), vKnots.end(), t), 0; }
    unsigned int GetNumTrimCurves(int* m) override { return *m = static_cast<int>(trims.size()), 0; }
    unsigned int EnumTrimCurves(IFMSplineCurve** out) override
    {
        // The pointers lead into trims, which the surface owns and does not change after
        // construction, so they hold as long as the surface does.
        for (Curve& c : trims)
            *out++ = &c;
        return 0;
    }
    unsigned int GetId(int* id) override { return *id = 7, 0; }
    unsigned int SetDbId(int l) override { return label = l, 0; }
    unsigned int GetDbId(int* l) override { return *l = label, 0; }

    int nu, nv, ku, kv, label = 0;
    std::vector<float> uKnots, vKnots, weights, points;
    std::vector<Curve> trims;
};

// Stands in for all three writers: reports label 1 and status 0 and stores nothing, so no database
// is needed.
void take(int32_t*, float, int32_t* label, int32_t*, int32_t*, int32_t*, int32_t*, int32_t* status)
{
    *label = 1;
    *status = 0;
}

int32_t tolerance(const int32_t*, float* t)
{
    *t = 0.0005f;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Starts from the library's own table and replaces only the writers and the tolerance, so the
    // real builders still run. Being static, the table outlives the call that is handed its
    // address.
    static ImportGeometryDbCalls calls = [] {
        ImportGeometryDbCalls c = ImportGeometryDb();
        c.writeCurve = take;
        c.writeSurface = take;
        c.writeTrimmedSurface = take;
        c.geoTolerance = tolerance;
        return c;
    }();
    SetImportGeometryDbCalls(&calls);
    Bytes in(data, size);
    CMessage log;
    log.m_suppress = -1;
    // The low bit of the first byte picks curve or surface; the item is built from the bytes after
    // it.
    if (in.byte() & 1) {
        Curve curve(in);
        curve.ExportSplineCurves(nullptr, log);
    } else {
        Surface surface(in);
        surface.ExportNurbSurfaces(nullptr, log);
    }
    return 0;
}
