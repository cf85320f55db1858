#pragma once
// Native surface records for the tests: built from a definition, evaluated
// into a result block whose untouched slots can be told apart, released at
// the end.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "sgm/ugeval/native_definitions.h"
#include "sgm/ugeval/native_records.h"

namespace ugtest {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUntouched = -777.0;

using Vec = std::array<double, 3>;

inline Vec At(const double* a) { return {a[0], a[1], a[2]}; }
inline Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Vec Neg(const Vec& a) { return {-a[0], -a[1], -a[2]}; }
inline double Len(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

inline void ExpectNear(const Vec& got, const Vec& want, double tol, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], tol) << what << " component " << c;
}

inline NativeSurfaceResult Untouched()
{
    NativeSurfaceResult r;
    double* w = r.p;
    for (int i = 0; i < 36; ++i)
        w[i] = kUntouched;
    return r;
}

// One surface definition turned into a record, released at the end.
class Surface {
public:
    explicit Surface(const Words& definition)
    {
        int32_t status = -1;
        c_srf_make(definition.data(), &status, &record_);
        EXPECT_EQ(status, 0);
    }
    ~Surface()
    {
        if (record_)
            evsrff(record_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    NativeSurfaceResult Eval(int32_t request, double u, double v) const
    {
        NativeSurfaceResult r = Untouched();
        const double uv[2] = {u, v};
        evsrfe(record_, request, uv, &r);
        return r;
    }
    NativeSurfaceRecord* record() const { return record_; }

private:
    NativeSurfaceRecord* record_ = nullptr;
};

} // namespace ugtest
